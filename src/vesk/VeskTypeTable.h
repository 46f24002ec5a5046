#pragma once

#include <cstdint>
#include <span>

#include "vesk/VeskTypes.h"
#include "vesk/VeskXml.h"

class VeskComponent;
class VeskObject;

// Makers of the object an element's tag stands for: components, which the
// component factory places under a parent, and other objects (events, script
// actions, behaviours, geometric regions), made for an owner.
using VeskComponentMaker = VeskComponent* (*)(const char* tag);
using VeskObjectMaker = VeskObject* (*)(const char* tag, VeskComponent* owner);

// What a row of the type table says.
enum VeskTypeFlag : unsigned {
    // The tag names its type code: veskTypeOfTag finds it, and with it the
    // containment test of the parent's row.
    VeskTagNamesType = 1,
    // Objects of the code are components in look-ups (scripts, embedding,
    // clean-up).
    VeskTypeIsComponent = 2,
    // Components of the code go into the engine's update list.
    VeskTypeIsUpdatable = 4,
    // The tag may stand directly under the root of a scene file.
    VeskTagAtTopLevel = 8,
};

// One tag of the scene vocabulary. Rows 0 .. VeskTypeCount - 1 are the type
// codes in order: row i has code i, its tag is the type's name, and it holds
// what is known of the type (flags and child types). The rows after them are
// further tags for those types, which carry only the tag's own facts.
struct VeskTypeRow {
    const char* tag;
    int type;                      // the type code; -1 for a tag that has none
    unsigned flags;                // VeskTypeFlag bits
    uint32_t childTypes;           // one bit per type code of the child components the type accepts
    VeskComponentMaker component;  // null when the tag makes no component
    VeskObjectMaker object;        // null when the tag makes no other object

    constexpr bool has(unsigned flag) const { return (flags & flag) != 0; }
};

// Every row, type codes first.
std::span<const VeskTypeRow> veskTypeRows();
// The row of a type code; null outside 0 .. VeskTypeCount - 1.
const VeskTypeRow* veskTypeRowOf(int type);
// The row of a tag, compared without regard to case; null for tags that are
// not in the table.
const VeskTypeRow* veskTagRow(const char* tag);
// Whether components of the code are updated once a frame.
bool veskIsUpdatableType(int type);
// Whether a component of parentType accepts a child component of childType.
bool veskTypeHoldsChild(int parentType, int childType);

// The component factory: a new component of the tag's type, with its parent
// set before load(element, depth + 1); null for tags no type handles.
VeskComponent* createComponent(XmlElement* element, VeskComponent* parent, int depth);
// Makes the non-component children of events and of the engine's top level
// ("LUA", "EVENT", "REGION", "BEHAVIOUR"); null for other tags.
VeskObject* createObject(XmlElement* element, VeskComponent* owner, int depth);

// Types added by code register the class made for their tag; a tag
// registered here is made by the registered maker instead of the table's.
void registerComponentTag(const char* tag, VeskComponentMaker maker);
void registerObjectTag(const char* tag, VeskObjectMaker maker);
