#pragma once

#include <cstdint>

// The design space content is authored in, in pixels.
constexpr int kVeskDesignWidth = 1280;
constexpr int kVeskDesignHeight = 960;

// Type codes of scene objects: the index of the type's row in the type table
// (VeskTypeTable.h). An object's code selects its map in the object register
// and its row of the table, which says among other things what child
// components it accepts.
enum VeskType : int {
    VeskTypeScreen = 0,
    VeskTypeImage = 1,
    VeskTypeText = 2,
    VeskTypeButton = 3,
    VeskTypeTextInput = 4,
    VeskTypeEvent = 5,
    VeskTypeXmlNode = 6,
    VeskTypeCodePaint = 7,
    VeskTypeMovie = 8,
    VeskTypeFrame = 9,
    VeskTypeFrameSet = 10,
    VeskTypeRegion = 11,
    VeskTypeBehaviour = 12,
    VeskTypeDropTarget = 13,
    VeskTypeEmitter = 14,
    VeskTypeBorderPanel = 15,
    VeskTypeUnknown = 16,  // in register look-ups: any type
    VeskTypeCount = 17,
};

// The most used look-ups of the type table.

// The tag of a type code ("SCREEN", ... "UNKNOWN"); "UNKNOWN" for codes out
// of range.
const char* veskTagOfType(int type);
// The type code of a tag, compared without regard to case; "LINE" and
// "ELLIPSE" give the region code. -1 for tags that are not in the table.
int veskTypeOfTag(const char* tag);
// Whether objects of this type code are components (have a place on screen).
bool veskIsComponentType(int type);

// State bits of a component.
enum VeskState : unsigned {
    VeskStateMouseInside = 1,
    VeskStateVisible = 2,
    VeskStateHighlighted = 4,
    VeskStateEnabled = 8,
    VeskStateNeverDisable = 16,
    VeskStateModalDisabled = 32,
    VeskStatePolygonDirty = 64,
    VeskStateConsumeEvents = 128,
    VeskStateWobbleOnClick = 256,
};

// The name of a state bit for debugging output; the empty text for bits
// without a name.
const char* veskStateName(unsigned bit);

// Kinds of event handler, from the "type" attribute of an EVENT element.
enum VeskEventKind : int {
    VeskEventMouseEntered = 0,
    VeskEventMouseExited = 1,
    VeskEventMousePressed = 2,
    VeskEventMouseReleased = 3,
    VeskEventMouseDragged = 4,
    VeskEventEnterScreen = 5,
    VeskEventReturnPressed = 6,
    VeskEventOnChange = 7,
    VeskEventUpdate = 8,
    VeskEventNever = 9,
};

// The kind named by an event's "type" text (any case); VeskEventNever for a
// missing or unknown text.
int veskEventKindOf(const char* text);

// Truncation toward zero of a float into an int that never leaves the int
// range: a position or size from content that is huge or not a number
// becomes the nearest representable value (0 for not-a-number).
inline int veskTrunc(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(v);
}

// A whole number kept within the signed 16-bit range of screen coordinates
// and sizes: values beyond it stop at its edge instead of wrapping around.
inline int16_t veskClamp16(int64_t v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int16_t>(v);
}

// veskTrunc into the 16-bit range (see veskClamp16).
inline int16_t veskTrunc16(double v) { return veskClamp16(veskTrunc(v)); }
