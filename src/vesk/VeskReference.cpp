/*
 * Holds the reference for the scene, start-up, font and style files and for the Lua calls as
 * constant tables, and answers look-ups in them. Attribute rows come first, the tag table wraps
 * them in spans, and a caller goes from a tag name to its row and from that row to an attribute.
 * The tables have static storage and are not changed, so the spans and pointers handed out stay
 * valid for the rest of the run and are not to be freed. The rows are descriptions only: nothing
 * here reads a file or enforces a range or default.
 */
#include "vesk/VeskReference.h"

#include <strings.h>

#include <cstring>
#include <iterator>

#include "vesk/VeskTypes.h"

namespace {

using K = VeskValueKind;
using A = VeskAttributeDoc;

// ---- attributes -----------------------------------------------------------------------------

const A kCommon[] = {
    {"id", K::Id, nullptr, "—", "the name scripts and other elements use for it; unique within the file"},
    {"x", K::Number, nullptr, "0", "horizontal position relative to the parent, in design pixels"},
    {"y", K::Number, nullptr, "0", "vertical position relative to the parent, in design pixels"},
    {"handle", K::Choice, "TL|TC|TR|CL|CC|CR|BL|BC|BR", "CC",
     "which point of the component sits at (x, y): T/C/B top, centre, bottom, then L/C/R left, centre, right"},
    {"colour", K::Colour, nullptr, "0xFFFFFFFF", "tint multiplied into the pictures, 0xAARRGGBB"},
    {"scale", K::Number, nullptr, "1", "size factor in both directions"},
    {"scalex", K::Number, nullptr, "scale", "horizontal size factor"},
    {"scaley", K::Number, nullptr, "scale", "vertical size factor"},
    {"alpha", K::Number, nullptr, "1", "opacity, 0 (invisible) .. 1 (opaque)"},
    {"rotation", K::Number, nullptr, "0", "rotation in radians, clockwise"},
    {"rotationDegrees", K::Number, nullptr, "—", "rotation in degrees; replaces rotation"},
    {"transition", K::Choice, "-1|0|1|2|3|4|5", "-1",
     "how it enters and leaves its screen: -1 none; slides 0 from above, 1 from below, 2 from the left, 3 from "
     "the right; 4 scales in and out; 5 a text starts revealing after transitionTime"},
    {"transitionTime", K::Number, nullptr, "0",
     "seconds added to the transition: slides and scaling take that much longer, texts start revealing that much "
     "later"},
    {"consumeEvents", K::Boolean, nullptr, "false", "mouse events stop here instead of reaching the parents"},
    {"neverDisable", K::Boolean, nullptr, "false", "stays clickable while a modal screen disables the others"},
    {"visible", K::Boolean, nullptr, "true", "painted and clickable"},
    {"mousePressedLuaFunction", K::Function, nullptr, "—",
     "Lua function called as name(\"id\") when the mouse is pressed on it; a component inside that names none "
     "calls the nearest one up the tree, with its own id"},
    {"mouseReleasedLuaFunction", K::Function, nullptr, "—",
     "Lua function called as name(\"id\") when the mouse is released on it; a component inside that names none "
     "calls the nearest one up the tree, with its own id"},
    {"draggable", K::Boolean, nullptr, "false", "the player can drag it with the mouse"},
    {"wobbleOnClick", K::Boolean, nullptr, "false", "wobbles when pressed"},
};

// C++ has no arrays of length zero, so a tag without attributes of its own gets a single row whose
// null name marks the table as empty. list() turns it into an empty span, which keeps the null
// name away from the strcmp in veskAttributeDoc(). Use such a table through list() only.
const A kNone[] = {{nullptr, K::Text, nullptr, nullptr, nullptr}};

// The root's tag row also leaves the shared attributes out, so whatever attribute is looked up for
// VESK, the answer is null.
const A kVesk[] = {{nullptr, K::Text, nullptr, nullptr, nullptr}};

// Empty as well, but the scene file's SCREEN row switches the shared attributes on: "x" is found
// in kCommon. The start-up file's SCREEN uses kStartupScreen without the shared ones, and there
// "x" gives null.
const A kScreen[] = {{nullptr, K::Text, nullptr, nullptr, nullptr}};

// The columns are name, value kind, choices, default and meaning. Choices are null unless the kind
// is Choice, and then they are one string with | between the values. Defaults are text to be
// shown, not values that are applied, so they may be words or a dash where there is no value to
// give.
const A kImage[] = {
    {"src", K::Picture, nullptr, "—", "the picture shown"},
    {"overSrc", K::Picture, nullptr, "—", "the picture under the mouse (inside a button)"},
    {"downSrc", K::Picture, nullptr, "—", "the picture while pressed (inside a button)"},
    {"mutable", K::Boolean, nullptr, "false", "an empty picture of width x height for code to draw into"},
    {"width", K::Integer, nullptr, "0", "width of a mutable picture"},
    {"height", K::Integer, nullptr, "0", "height of a mutable picture"},
    {"paintAdditive", K::Boolean, nullptr, "false", "adds its colours to what is below (glows, sparks)"},
    {"flipHorizontal", K::Boolean, nullptr, "false", "mirrored left to right"},
    {"flipVertical", K::Boolean, nullptr, "false", "mirrored top to bottom"},
};

// Several numbers work together here: at an appearSpeed of 20 a text of 60 letters takes 3 seconds
// to appear, and with a displayLineCount of 3 a text of 7 lines makes three pages.
const A kText[] = {
    {"font", K::Font, nullptr, "s", "the bitmap font (initStart/<font>_font.xml)"},
    {"text", K::GameText, nullptr, "—", "key handed to getGameText; its result is shown"},
    {"width", K::Integer, nullptr, "1280", "width lines wrap at"},
    {"height", K::Integer, nullptr, "960", "height of the text area"},
    {"appearSpeed", K::Number, nullptr, "0", "letters per second of the letter-by-letter reveal; 0 shows all at once"},
    {"displayLineCount", K::Integer, nullptr, "1000", "lines per page; nextTextPage shows the next page"},
    {"playSound", K::Boolean, nullptr, "false", "the reveal calls soundEvent(\"SFX_PICKUP\") for its letters"},
};

// The first six attributes are those of kText, written out again because a tag's span covers one
// contiguous array. A change to one of them belongs in both tables. playSound is not among them,
// so looking it up for TEXTINPUT gives null.
const A kTextInput[] = {
    {"font", K::Font, nullptr, "s", "the bitmap font"},
    {"text", K::GameText, nullptr, "—", "key handed to getGameText for the starting text"},
    {"width", K::Integer, nullptr, "1280", "width of the field"},
    {"height", K::Integer, nullptr, "960", "height of the field"},
    {"appearSpeed", K::Number, nullptr, "0", "letters per second of the reveal"},
    {"displayLineCount", K::Integer, nullptr, "1000", "lines per page"},
    {"maxlength", K::Integer, nullptr, "2", "the most letters the player can type (set it: the default is 2)"},
};

// The choices repeat the names of kEvents. Nothing ties the two together, so a new event needs a
// row there and a word here. Neighbouring string literals join into one, and the | that ends the
// first piece is what separates returnPressed from enterPressed.
const A kEvent[] = {
    {"type", K::Choice,
     "mouseEntered|mouseExited|mousePressed|mouseReleased|mouseDragged|enterScreen|returnPressed|"
     "enterPressed|onChange|update",
     "—", "when the LUA children run (see Events)"},
};

// Used by both the LUA and the XMLNODE row, so an attribute added here would appear under both.
// The script itself is the content of the element, not an attribute.
const A kXmlNode[] = {{nullptr, K::Text, nullptr, nullptr, nullptr}};

// paintId has the kind Text because it may be written in hex: 0x10 and 16 mean the same id. Id 1
// has a further meaning, since the codePaintShare call in kCalls belongs to it.
const A kCodePaint[] = {
    {"paintId", K::Text, nullptr, "—", "number (decimal or 0x hex) the game's paint code is called with"},
    {"value", K::Integer, nullptr, "0", "a second number for the paint code"},
};

// The kind FrameSet, in place of the general Id, tells a reader what sort of element the id must
// name; veskValueKindName() shows it as "frame set id".
const A kMovie[] = {
    {"alwaysPlay", K::Boolean, nullptr, "false",
     "starts playing as soon as it is loaded; otherwise it is reset to its first frame set"},
    {"initialFrameSet", K::FrameSet, nullptr, "—", "the frame set that plays first"},
};

// An interval of 0 is a marker and not a duration: the frame then takes the interval of its set,
// by default 0.1. Ten such frames make a round of 1 second, and giving one of them 0.5 makes it
// 1.4.
const A kFrame[] = {
    {"interval", K::Number, nullptr, "0", "seconds this frame shows; 0 takes the frame set's interval"},
    {"action", K::Text, nullptr, "—", "game action passed on when the frame shows"},
};

// The uneven capitals belong to the names. veskAttributeDoc() compares them exactly, so
// "loopcount" is found while "loopCount" gives null; do not tidy them here alone.
const A kFrameSet[] = {
    {"interval", K::Number, nullptr, "0.1", "seconds per frame"},
    {"mode", K::Choice, "LOOP|PINGPONG|FORWARDHOLD|FORWARDREMOVE", "LOOP",
     "how it plays: over and over, forth and back, once and hold the last frame, once and hide"},
    {"loopcount", K::Integer, nullptr, "0", "LOOP and PINGPONG: rounds before it stops; 0 forever"},
    {"actiononfinish", K::Text, nullptr, "—", "game action passed on when it stops"},
    {"framesetOnFinish", K::FrameSet, nullptr, "—", "frame set of the same movie that plays next"},
    {"finishLuaFunction", K::Function, nullptr, "—", "Lua function called as name(\"id\") when it stops"},
};

// Shared by RECT, LINE, ELLIPSE and REGION, so a changed row changes all four. Some defaults are
// formed from other attributes: with x = 10 and x1 = 110 the width is 100. The x in that sum has
// its row in kCommon, which these four tags also take.
const A kRegion[] = {
    {"type", K::Choice, "point|line|rect|ellipse", "the tag's shape", "the shape"},
    {"x1", K::Number, nullptr, "0", "far corner (rect, ellipse) or end point (line), x"},
    {"y1", K::Number, nullptr, "0", "far corner or end point, y"},
    {"width", K::Integer, nullptr, "x1 - x", "width of a rect or ellipse"},
    {"height", K::Integer, nullptr, "y1 - y", "height of a rect or ellipse"},
    {"outlineOnly", K::Boolean, nullptr, "false", "only the edge counts (points handed out, painting)"},
    {"colour0", K::Colour, nullptr, "0xFF0000", "first colour of the painted shape"},
    {"colour1", K::Colour, nullptr, "colour0", "second colour of a gradient"},
    {"orientation", K::Choice, "horizontal|vertical", "horizontal", "direction of the gradient"},
};

// id is listed here because BEHAVIOUR does not take the shared attributes; without this row it
// would not be found. The lifetime is also the base for the times in the behaviour parts, which
// are shares of it: with a lifetime of 4, an endTime of 0.5 means 2 seconds.
const A kBehaviour[] = {
    {"id", K::Id, nullptr, "—", "the name emitters and scripts use for it"},
    {"lifetime", K::Number, nullptr, "3", "seconds a particle or controlled component follows it"},
    {"dragMultiplier", K::Number, nullptr, "0", "slowing of a targeted motion"},
    {"additive", K::Boolean, nullptr, "true", "particles are painted additively"},
    {"behaviourFinishedLuaFunction", K::Function, nullptr, "—",
     "Lua function called as name(\"behaviourId\", \"componentId\") when it ends"},
    {"image", K::Picture, nullptr, "—", "picture of the particles"},
};

// The grid rows matter for the type grid only. Their defaults make 5 x 5 cells of 50 x 50, so an
// area of 250 x 250 that holds up to 25 components. The three functions also have rows in kCalls,
// with the same arguments in the same order; keep both in step.
const A kDropTarget[] = {
    {"type", K::Choice, "plain|strict|grid", "plain",
     "plain takes any drop near it; strict only inside; grid holds one component per cell"},
    {"radius", K::Integer, nullptr, "100", "how near a drop must be to be taken"},
    {"acceptFunction", K::Function, nullptr, "—", "Lua function(targetId, droppedId) returning true to take the drop"},
    {"addedComponentFunction", K::Function, nullptr, "—", "Lua function(targetId, componentId) after a drop"},
    {"removedComponentFunction", K::Function, nullptr, "—",
     "Lua function(targetId, componentId) when a component leaves"},
    {"gridSizeX", K::Integer, nullptr, "50", "grid: cell width"},
    {"gridSizeY", K::Integer, nullptr, "50", "grid: cell height"},
    {"gridCountX", K::Integer, nullptr, "5", "grid: columns"},
    {"gridCountY", K::Integer, nullptr, "5", "grid: rows"},
};

// x and y come from kCommon and are relative to the parent, but x1 and y1 are absolute, so the two
// corners of an area are not given in the same terms. lifetime is that of the emitter, not of its
// particles: 2 seconds at the default rate make about 10 particles.
const A kEmitter[] = {
    {"behaviour", K::Behaviour, nullptr, "—", "the BEHAVIOUR its particles follow"},
    {"type", K::Choice, "point|line|rect|ellipse", "point", "where particles start"},
    {"lifetime", K::Number, nullptr, "0", "seconds it emits once started; 0 until stopped"},
    {"rate", K::Number, nullptr, "5", "particles per second"},
    {"x1", K::Number, nullptr, "0", "far corner or end of the area, absolute design pixels"},
    {"y1", K::Number, nullptr, "0", "far corner or end of the area, y"},
    {"outlineOnly", K::Boolean, nullptr, "false", "particles start on the edge of the area only"},
};

const A kBorderPanel[] = {
    {"width", K::Integer, nullptr, "100", "width of the panel"},
    {"height", K::Integer, nullptr, "100", "height of the panel"},
    {"cornerImage", K::Picture, nullptr, "—", "the top-left corner; mirrored for the other corners"},
    {"sideImage", K::Picture, nullptr, "—", "the edge, stretched along the sides"},
};

// The id here points to another component and does not name this element, hence the kind Template.
// TEMPLATE takes no shared attributes, so a position written on it has no row.
const A kTemplate[] = {
    {"id", K::Template, nullptr, "—", "the template component whose children and events are copied in"},
    {"inheritattributes", K::Boolean, nullptr, "true",
     "attributes the template sets (position, scale, alpha, colour, handle) are taken over as well"},
};

// handle is written out with the same choices as in kCommon, because CURSOR does not take the
// shared attributes. A change to the list of handles has to be made in both places.
const A kCursor[] = {
    {"src", K::Picture, nullptr, "—", "picture of the mouse cursor"},
    {"down", K::Picture, nullptr, "—", "picture while a button is held"},
    {"handle", K::Choice, "TL|TC|TR|CL|CC|CR|BL|BC|BR", "CC", "which point of the picture is the tip"},
};

// This font has the kind Style: it names a style of textStyle.xml, whereas the attribute of the
// same name in kText names a bitmap font.
const A kDefaultFontStyle[] = {
    {"font", K::Style, nullptr, "—", "text style (textStyle.xml) of placeholder and debug labels"},
};

// Only these four attributes count for an embedded screen, so x, y and scale are repeated and the
// shared ones stay off: "alpha" gives null. The rows are filed under EMBEDDEDSCREEN, so a caller
// that meets a SCREEN inside a component must ask for that name; asking for SCREEN gives the
// top-level one.
const A kEmbeddedScreen[] = {
    {"id", K::Screen, nullptr, "—", "the screen shown inside this component"},
    {"x", K::Number, nullptr, "0", "position of the embedded screen"},
    {"y", K::Number, nullptr, "0", "position of the embedded screen"},
    {"scale", K::Number, nullptr, "1", "size factor of the embedded screen"},
};

// ---- start-up file -----------------------------------------------------------------------------

const A kVeskInit[] = {
    {"initial", K::Screen, nullptr, "—", "the screen shown after loading"},
};

// The two factors are easy to mix up. rescale acts on positions, so 2 puts something written at x
// = 100 at 200, while scale sizes the screen as a whole.
const A kStartupScreen[] = {
    {"id", K::Id, nullptr, "—", "the screen's id, as in its SCREEN element"},
    {"rescale", K::Number, nullptr, "1", "coordinate factor: positions in its files are multiplied by it"},
    {"scale", K::Number, nullptr, "1", "size factor of the whole screen"},
};

const A kLoadPath[] = {
    {"dir", K::Folder, nullptr, "—", "folder whose scripts and scene files load with the screen, e.g. levels/title/"},
};

// An ignored attribute still has a row, so a look-up can tell "accepted without effect" from
// "unknown", which gives null.
const A kLoadAtlas[] = {
    {"file", K::Text, nullptr, "—", "accepted and ignored: the three atlases load at start-up"},
};

// ---- behaviour parts -------------------------------------------------------------------------

const A kMotion[] = {
    {"type", K::Choice, "cartesian|polar|polarEqualDistribution|awayFromCentre|targeted", "—", "kind of motion"},
    {"startTime", K::Number, nullptr, "0", "share of the lifetime (0..1) when it starts"},
    {"endTime", K::Number, nullptr, "1", "share of the lifetime when it ends"},
    {"accelX", K::Number, nullptr, "0", "acceleration x (or accelX.min / accelX.max for a random range)"},
    {"accelY", K::Number, nullptr, "0", "acceleration y (.min / .max)"},
    {"velocityX", K::Number, nullptr, "0", "cartesian: start speed x (.min / .max)"},
    {"velocityY", K::Number, nullptr, "0", "cartesian: start speed y (.min / .max)"},
    {"direction", K::Number, nullptr, "0", "polar: direction in degrees (.min / .max)"},
    {"speed", K::Number, nullptr, "0", "polar, awayFromCentre: speed (.min / .max)"},
    {"targetId", K::Id, nullptr, "—", "targeted: the component moved towards"},
    {"dragMultiplier", K::Number, nullptr, "1", "slowing of the motion"},
};

// speed and initial can also be written with .min and .max, but only the plain names have rows.
// The look-up compares whole names, so "speed.min" gives null unless the caller cuts the ending
// off first.
const A kRotation[] = {
    {"type", K::Choice, "constant|fromDirection|oscillate", "—", "kind of rotation"},
    {"startTime", K::Number, nullptr, "0", "share of the lifetime when it starts"},
    {"endTime", K::Number, nullptr, "1", "share of the lifetime when it ends"},
    {"speed", K::Number, nullptr, "0", "turning speed (.min / .max)"},
    {"initial", K::Number, nullptr, "0", "starting angle (.min / .max)"},
    {"accel", K::Number, nullptr, "0", "constant: change of speed per second"},
    {"min", K::Number, nullptr, "0", "oscillate: smallest angle, degrees"},
    {"max", K::Number, nullptr, "0", "oscillate: largest angle, degrees"},
};

// speed is only the rate at the start: VeskParticle::start() works out an acceleration that brings
// the value to target at endTime. From 0 to 1 within 1 second at speed 2 it is (1 - 0 - 2) / 0.5 =
// -2, so the growth slows down and comes to rest on the target.
const A kScalePart[] = {
    {"type", K::Choice, "targeted", "—", "kind of scaling"},
    {"startTime", K::Number, nullptr, "0", "share of the lifetime when it starts"},
    {"endTime", K::Number, nullptr, "1", "share of the lifetime when it ends"},
    {"speed", K::Number, nullptr, "0", "rate of change (.min / .max)"},
    {"initial", K::Number, nullptr, "0", "starting scale (.min / .max)"},
    {"target", K::Number, nullptr, "0", "scale reached"},
};

// With a high speed the value can leave 0..1 on its way. From 0 to 1 within 1 second at speed 4
// the acceleration is -6, and halfway the opacity is 2 - 0.75 = 1.25; VeskParticle::paint() clamps
// that to 1.
const A kAlphaPart[] = {
    {"type", K::Choice, "targeted", "—", "kind of fading"},
    {"startTime", K::Number, nullptr, "0", "share of the lifetime when it starts"},
    {"endTime", K::Number, nullptr, "1", "share of the lifetime when it ends"},
    {"speed", K::Number, nullptr, "0", "rate of change (.min / .max)"},
    {"initial", K::Number, nullptr, "0", "starting opacity (.min / .max)"},
    {"target", K::Number, nullptr, "0", "opacity reached"},
};

// Only the first two colours have rows. The numbered ones that follow are mentioned in the text
// alone, so "colour2" gives null and a caller that checks names must allow for them itself.
const A kColourPart[] = {
    {"type", K::Choice, "interpolated|randompick", "—", "blend from colour0 to colour1, or pick one of colour0.."},
    {"colour0", K::Colour, nullptr, "0x000000", "first colour"},
    {"colour1", K::Colour, nullptr, "0xFFFFFF", "second colour (randompick: colour2, colour3, ... follow)"},
};

// ---- bitmap fonts and text styles ---------------------------------------------------------------

const A kFontRoot[] = {
    {"width", K::Integer, nullptr, "0", "twice the width of a space"},
    {"height", K::Integer, nullptr, "0", "line height in pixels"},
    {"chars", K::Text, nullptr, "—", "the characters of the font, one per glyph element, in order"},
};

// Both ranges are those of a signed byte, so an advance of 128 pixels or more cannot be given.
const A kFontGlyph[] = {
    {"width", K::Integer, nullptr, "0", "advance in pixels (-128..127)"},
    {"y", K::Integer, nullptr, "0", "vertical offset in pixels (-128..127)"},
};

// For height, leaving the attribute out and writing 0 are different things. With size 20 and no
// height the letters are 20 high; with height 0 they take the height of the style drawn over this
// one. For width, 0 is also the default and means the natural proportions.
const A kStyle[] = {
    {"name", K::Text, nullptr, "none", "the style's name, used as <name>...</name> in label texts"},
    {"baseStyle", K::Style, nullptr, "none", "style drawn underneath first (shadows, outlines)"},
    {"typeface", K::Text, nullptr, "the parent's", "TrueType file in fonts/"},
    {"italic", K::Boolean, nullptr, "the parent's", "slanted letters"},
    {"weight", K::Number, nullptr, "the parent's", "boldness, -4..4"},
    {"hinting", K::Boolean, nullptr, "the parent's", "hinted outlines"},
    {"kerning", K::Boolean, nullptr, "the parent's", "pair kerning"},
    {"skewX", K::Number, nullptr, "0", "horizontal skew, -4..4"},
    {"skewY", K::Number, nullptr, "0", "vertical skew, -4..4"},
    {"offX", K::Number, nullptr, "the parent's", "horizontal offset in pixels, -8192..8192"},
    {"offY", K::Number, nullptr, "the parent's", "vertical offset in pixels, -8192..8192"},
    {"colour", K::Colour, nullptr, "0x000000", "colour 0xRRGGBB"},
    {"alpha", K::Number, nullptr, "the parent's", "opacity 0..1"},
    {"size", K::Number, nullptr, "8", "letter height in pixels, 0..2048"},
    {"height", K::Number, nullptr, "size", "letter height, 0..2048; 0 takes the height of the style drawn over it"},
    {"width", K::Number, nullptr, "0", "letter width, 0..2048; 0 keeps the typeface's proportions"},
};

const A kParagraph[] = {
    {"name", K::Text, nullptr, "none", "the paragraph style's name"},
    {"align", K::Choice, "left|centre|right", "—", "line alignment"},
};

// Takes the table by reference to the array, so N is deduced and the length follows when rows are
// added or removed. The span copies nothing, so the table has to outlive it, as the static ones
// here do.
template <size_t N>
std::span<const A> list(const A (&rows)[N]) {
    // The marker is recognised in the first row only, so a table counted as empty must start with
    // it, and real rows must not follow it.
    return rows[0].name ? std::span<const A>(rows, N) : std::span<const A>();
}

// The columns are tag, kind of file, meaning, whether kCommon applies, own attributes and possible
// children. The pair of tag and file kind must be unique, since a look-up stops at the first
// match; the tag alone need not be, as SCREEN shows. The spans are filled by calls to list(),
// which is not constexpr, so do not rely on this table from the initialisers of globals in other
// source files.
const VeskTagDoc kTags[] = {
    // Scene files.
    {"VESK", VeskDocFile::Scene, "the root element of every scene file and of templates.xml", false, list(kVesk),
     "SCREEN, IMAGE, TEXT, BUTTON, BORDERPANEL, MOVIE, BEHAVIOUR, REGION, CURSOR, DEFAULTFONTSTYLE, SLIDERBAR"},
    {"SCREEN", VeskDocFile::Scene,
     "a screen: the root of what is shown; its id must be described in the start-up file. Inside another "
     "component, a SCREEN element with only id, x, y and scale embeds that screen there.",
     true, list(kScreen),
     "IMAGE, BUTTON, TEXT, TEXTINPUT, BORDERPANEL, MOVIE, EMITTER, DROPTARGET, RECT, CODEPAINT, EVENT, SCREEN"},
    {"IMAGE", VeskDocFile::Scene, "a picture", true, list(kImage), "CODEPAINT, EVENT"},
    {"TEXT", VeskDocFile::Scene,
     "a text in a bitmap font; its text comes from getGameText, may wrap, page and appear letter by letter", true,
     list(kText), "EVENT"},
    {"BUTTON", VeskDocFile::Scene,
     "a group that reacts to the mouse: its first child is its picture; every component inside calls the "
     "button's mouse functions with its own id",
     true, list(kNone),
     "IMAGE, BUTTON, TEXT, TEXTINPUT, BORDERPANEL, MOVIE, EMITTER, DROPTARGET, RECT, CODEPAINT, EVENT, TEMPLATE, "
     "SCREEN"},
    {"TEXTINPUT", VeskDocFile::Scene, "a field the player types into (when it has the focus)", true, list(kTextInput),
     "IMAGE, EVENT"},
    {"EVENT", VeskDocFile::Scene, "runs its LUA children when something happens to its parent", false, list(kEvent),
     "LUA"},
    {"LUA", VeskDocFile::Scene, "Lua text run as it is when its EVENT happens", false, list(kXmlNode), "text or CDATA"},
    {"XMLNODE", VeskDocFile::Scene, "type code of the LUA actions; not written as a tag", false, list(kXmlNode), "—"},
    {"CODEPAINT", VeskDocFile::Scene, "an area painted by the game's code", true, list(kCodePaint), "EVENT"},
    {"MOVIE", VeskDocFile::Scene, "an animation made of frame sets", true, list(kMovie), "FRAMESET, EVENT"},
    {"FRAME", VeskDocFile::Scene, "one frame of a frame set", true, list(kFrame), "IMAGE, EVENT"},
    {"FRAMESET", VeskDocFile::Scene, "a named sequence of frames inside a MOVIE", true, list(kFrameSet),
     "FRAME, EVENT"},
    {"RECT", VeskDocFile::Scene, "a rectangle region (clickable area or painted gradient)", true, list(kRegion),
     "EVENT"},
    {"LINE", VeskDocFile::Scene, "a line region", true, list(kRegion), "EVENT"},
    {"ELLIPSE", VeskDocFile::Scene, "an ellipse region", true, list(kRegion), "EVENT"},
    {"REGION", VeskDocFile::Scene, "a stand-alone region that hands out points (type names the shape)", true,
     list(kRegion), "—"},
    {"BEHAVIOUR", VeskDocFile::Scene, "how particles or controlled components move, turn, scale, fade and colour",
     false, list(kBehaviour), "MOTION, ROTATION, SCALE, ALPHA, COLOUR"},
    {"DROPTARGET", VeskDocFile::Scene, "a place draggable components can be dropped on", true, list(kDropTarget),
     "EVENT"},
    {"EMITTER", VeskDocFile::Scene, "sends out particles that follow a BEHAVIOUR", true, list(kEmitter), "EVENT"},
    {"BORDERPANEL", VeskDocFile::Scene, "a panel drawn from a corner and a side picture, any size", true,
     list(kBorderPanel), "IMAGE, BUTTON, TEXT, ... like BUTTON, EVENT, TEMPLATE"},
    {"UNKNOWN", VeskDocFile::Scene, "the type code meaning any type in look-ups; not written as a tag", false,
     list(kNone), "—"},
    {"SLIDERBAR", VeskDocFile::Scene, "accepted at the top level and ignored: no built-in type makes one", false,
     list(kNone), "—"},
    {"TEMPLATE", VeskDocFile::Scene,
     "inside a BUTTON or BORDERPANEL: copies the children and events of a template component (usually from "
     "templates.xml)",
     false, list(kTemplate), "—"},
    {"CURSOR", VeskDocFile::Scene, "at the top level: the mouse cursor's pictures", false, list(kCursor), "—"},
    {"DEFAULTFONTSTYLE", VeskDocFile::Scene, "at the top level: the text style of placeholder labels", false,
     list(kDefaultFontStyle), "—"},
    {"EMBEDDEDSCREEN", VeskDocFile::Scene,
     "(written as SCREEN inside a component) shows another screen inside this one", false, list(kEmbeddedScreen), "—"},

    // Start-up file.
    {"VESKINIT", VeskDocFile::Startup, "root of initStart/veskinit.xml (any tag name is accepted)", false,
     list(kVeskInit), "one element per screen (usually SCREEN)"},
    {"SCREEN", VeskDocFile::Startup, "describes one screen (any tag name is accepted)", false, list(kStartupScreen),
     "LOADPATH, LOADATLAS"},
    {"LOADPATH", VeskDocFile::Startup, "the screen's level folder", false, list(kLoadPath), "—"},
    {"LOADATLAS", VeskDocFile::Startup, "kept for older content; has no effect", false, list(kLoadAtlas), "—"},

    // Behaviour parts.
    {"MOTION", VeskDocFile::Behaviour, "movement; a later MOTION replaces an earlier one", false, list(kMotion), "—"},
    {"ROTATION", VeskDocFile::Behaviour, "turning", false, list(kRotation), "—"},
    {"SCALE", VeskDocFile::Behaviour, "growing or shrinking", false, list(kScalePart), "—"},
    {"ALPHA", VeskDocFile::Behaviour, "fading", false, list(kAlphaPart), "—"},
    {"COLOUR", VeskDocFile::Behaviour, "colouring", false, list(kColourPart), "—"},

    // Bitmap font description.
    {"FONT", VeskDocFile::Font, "root of initStart/<name>_font.xml (any tag name is accepted)", false, list(kFontRoot),
     "one element per glyph"},
    {"GLYPH", VeskDocFile::Font,
     "glyph i (any tag name): its picture is <name><i>.png, for the i-th character of chars", false, list(kFontGlyph),
     "—"},

    // Text styles.
    {"StyleTags", VeskDocFile::Style, "root of textStyle.xml (may also sit one level down)", false, list(kNone),
     "STYLE, PARAGRAPH"},
    {"STYLE", VeskDocFile::Style, "a character style of vector-font labels; a style named DEFAULT sets defaults; a number outside its range is held at the range's end, one that is not a number takes the default, each logged once", false,
     list(kStyle), "—"},
    {"PARAGRAPH", VeskDocFile::Style, "a paragraph style", false, list(kParagraph), "—"},
};

// Two names may share a code: enterPressed is another word for returnPressed. A search by name
// gives one code, but a search by code meets the first name, so keep the preferred one above its
// alias.
const VeskEventDoc kEvents[] = {
    {"mouseEntered", VeskEventMouseEntered, "the mouse moves onto the component"},
    {"mouseExited", VeskEventMouseExited, "the mouse leaves the component"},
    {"mousePressed", VeskEventMousePressed, "a mouse button goes down on it (or on a component inside)"},
    {"mouseReleased", VeskEventMouseReleased, "the mouse button comes up on it (or on a component inside)"},
    {"mouseDragged", VeskEventMouseDragged, "the mouse moves with a button held on it"},
    {"enterScreen", VeskEventEnterScreen, "its screen is shown"},
    {"returnPressed", VeskEventReturnPressed, "Return is pressed in a text input"},
    {"enterPressed", VeskEventReturnPressed, "the same as returnPressed"},
    {"onChange", VeskEventOnChange, "the text of a text input changes"},
    {"update", VeskEventUpdate, "every frame while it is on the shown screen"},
};

// There are two sorts of rows. Some are functions the engine calls by that very name, such as
// update. Others are named after an attribute whose value is the function to call: a component
// "door" with mousePressedLuaFunction="onHit" leads to onHit("door"). A dash means no arguments or
// no result.
const EngineCallDoc kCalls[] = {
    {"cacheGlobals", "—", "—", "once, after the scripts of the global folder ran, before the first screen loads"},
    {"update", "dt (seconds since the last frame)", "—", "every frame of the game phase, before painting"},
    {"getGameText", "key, count (0)", "text",
     "when a TEXT or TEXTINPUT with a text attribute loads; the result is shown (the key itself when nil)"},
    {"soundEvent", "name, count, pan", "—",
     "for each letter of a revealing TEXT with playSound (\"SFX_PICKUP\"), and by the debug key sequence"},
    {"loadGame", "—", "—", "once after loading, after savegame.lua ran (when it exists)"},
    {"keyPressed", "key scan code (1 Escape, 28 Return, 87 F11, ...)", "—",
     "for each key press in the game phase, after the components had it; only when a script defines it"},
    {"codePaintShare", "paint id of a CODEPAINT", "number",
     "while a CODEPAINT with paint id 1 is painted: how full its gauge is (0 to 1; below 0 draws nothing); "
     "only when a script defines it"},
    {"mousePressedLuaFunction", "id of the component pressed", "—",
     "as name(\"id\") by the pressed component, or by its nearest parent that names a function, with the pressed "
     "component's id"},
    {"mouseReleasedLuaFunction", "id of the component released", "—",
     "as name(\"id\"); every component inside a button calls the button's function with its own id"},
    {"acceptFunction", "target id, dropped id", "boolean", "when a component is dropped on the DROPTARGET"},
    {"addedComponentFunction", "target id, component id", "—", "after a component was placed in the DROPTARGET"},
    {"removedComponentFunction", "target id, component id", "—", "after a component left the DROPTARGET"},
    {"finishLuaFunction", "frame set id", "—", "when the FRAMESET stops"},
    {"behaviourFinishedLuaFunction", "behaviour id, component id", "—",
     "when a component's BEHAVIOUR (or targeted motion) ends"},
};

}  // namespace

// The rows include type codes that are not written as tags, XMLNODE and UNKNOWN, and tags that are
// ignored, so a list of usable tags must leave those out.
std::span<const VeskTagDoc> veskTagDocs() { return kTags; }

// The file kind is needed to choose between rows with the same tag: SCREEN has other attributes
// and children in a start-up file than in a scene file. Upper and lower case count as equal, so
// "screen" with Startup finds the start-up row.
const VeskTagDoc* veskTagDoc(const char* tag, VeskDocFile file) {
    // strcasecmp needs two real strings, so a null tag is answered here.
    if (!tag) return nullptr;
    for (const VeskTagDoc& row : kTags)
        if (row.file == file && strcasecmp(row.tag, tag) == 0) return &row;
    // Null does not by itself mean a wrong file: the start-up root, its screens and the glyphs of
    // a font may have any tag name, and only the usual name has a row.
    return nullptr;
}

// A tag's own span does not contain these rows. To list everything a tag takes, add them when its
// commonAttributes flag is set.
std::span<const VeskAttributeDoc> veskCommonAttributeDocs() { return kCommon; }

// Unlike tags, attributes must match in case: "overSrc" is found for IMAGE, "oversrc" is not. The
// tag's own rows are tried first, so a tag can give a shared name a meaning of its own.
const VeskAttributeDoc* veskAttributeDoc(const VeskTagDoc& tag, const char* attribute) {
    if (!attribute) return nullptr;
    // The names can be compared without a null check because list() has already dropped the marker
    // rows.
    for (const VeskAttributeDoc& a : tag.attributes)
        if (std::strcmp(a.name, attribute) == 0) return &a;
    // For IMAGE, "x" is in none of the nine own rows and is found here. For EVENT the flag is off,
    // so the same name ends in null.
    if (tag.commonAttributes)
        for (const VeskAttributeDoc& a : kCommon)
            if (std::strcmp(a.name, attribute) == 0) return &a;
    return nullptr;
}

std::span<const VeskEventDoc> veskEventDocs() { return kEvents; }

std::span<const EngineCallDoc> engineCallDocs() { return kCalls; }

// There is no default case, so a compiler that warns about unhandled enumerators can point to a
// new file kind that lacks a name.
const char* veskDocFileName(VeskDocFile file) {
    switch (file) {
    case VeskDocFile::Scene: return "scene file";
    case VeskDocFile::Startup: return "start-up file";
    case VeskDocFile::Behaviour: return "behaviour part";
    case VeskDocFile::Font: return "bitmap font description";
    case VeskDocFile::Style: return "text styles file";
    }
    // Reached only by a value outside the listed kinds, such as one cast from a number. The caller
    // then gets an empty string, never null, and can print it unchecked.
    return "";
}

// Gives the wording for readers of the reference. Kinds that are all ids in the file get different
// words, so that a reader sees which sort of element is meant. A new kind needs a case here, or it
// is shown as an empty string.
const char* veskValueKindName(VeskValueKind kind) {
    switch (kind) {
    case K::Text: return "text";
    case K::Integer: return "integer";
    case K::Number: return "number";
    case K::Boolean: return "boolean";
    case K::Colour: return "colour";
    case K::Choice: return "choice";
    case K::Id: return "id";
    case K::Picture: return "picture";
    case K::Font: return "font";
    case K::Style: return "text style";
    case K::Function: return "Lua function";
    case K::Screen: return "screen id";
    case K::Template: return "template id";
    case K::Behaviour: return "behaviour id";
    case K::FrameSet: return "frame set id";
    case K::GameText: return "game text key";
    case K::Folder: return "folder";
    case K::Lua: return "Lua";
    }
    return "";
}
