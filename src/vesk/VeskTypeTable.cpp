#include "vesk/VeskTypeTable.h"

#include <strings.h>

#include <iterator>
#include <string>
#include <vector>

#include "vesk/VeskEvent.h"
#include "vesk/VeskScreen.h"
#include "vesk/components/VeskBehaviour.h"
#include "vesk/components/VeskBorderPanel.h"
#include "vesk/components/VeskButton.h"
#include "vesk/components/VeskCodePaint.h"
#include "vesk/components/VeskDropTarget.h"
#include "vesk/components/VeskEmitter.h"
#include "vesk/components/VeskFrameSet.h"
#include "vesk/components/VeskImage.h"
#include "vesk/components/VeskMovie.h"
#include "vesk/components/VeskMovieFrame.h"
#include "vesk/components/VeskRegion.h"
#include "vesk/components/VeskText.h"
#include "vesk/components/VeskTextInput.h"

namespace {

constexpr uint32_t bit(int type) { return 1u << type; }

// What screens and buttons hold.
constexpr uint32_t kContainerChildren = bit(VeskTypeImage) | bit(VeskTypeButton) | bit(VeskTypeRegion) |
                                        bit(VeskTypeDropTarget) | bit(VeskTypeText) | bit(VeskTypeBorderPanel) |
                                        bit(VeskTypeMovie) | bit(VeskTypeEmitter) | bit(VeskTypeTextInput) |
                                        bit(VeskTypeCodePaint);

template <class T>
VeskComponent* make(const char*) {
    return new T();
}

template <int Shape>
VeskComponent* makeRegion(const char*) {
    return new VeskRegion(Shape);
}

VeskObject* makeEvent(const char*, VeskComponent* owner) { return new VeskEvent(owner); }
VeskObject* makeXmlNode(const char*, VeskComponent*) { return new VeskXmlNode(); }
VeskObject* makeBehaviour(const char*, VeskComponent*) { return new VeskBehaviour(); }
// A REGION names its shape in "type"; without one it has none.
VeskObject* makeRegionObject(const char*, VeskComponent*) { return new VeskRegion(VeskRegion::None); }

constexpr unsigned Named = VeskTagNamesType;
constexpr unsigned Component = VeskTypeIsComponent;
constexpr unsigned Updatable = VeskTypeIsUpdatable;
constexpr unsigned TopLevel = VeskTagAtTopLevel;

constexpr VeskTypeRow kRows[] = {
    // tag, code, flags, child component types, component maker, object maker
    {"SCREEN", VeskTypeScreen, Named | Component | TopLevel, kContainerChildren, make<VeskScreen>, nullptr},
    {"IMAGE", VeskTypeImage, Named | Component | TopLevel, bit(VeskTypeCodePaint), make<VeskImage>, nullptr},
    {"TEXT", VeskTypeText, Named | Component | Updatable | TopLevel, 0, make<VeskText>, nullptr},
    {"BUTTON", VeskTypeButton, Named | Component | TopLevel, kContainerChildren, make<VeskButton>, nullptr},
    // The tag makes a text input, which carries the TEXT code: no object made
    // from XML carries this one.
    {"TEXTINPUT", VeskTypeTextInput, Named | Component | Updatable, bit(VeskTypeImage), make<VeskTextInput>, nullptr},
    {"EVENT", VeskTypeEvent, Named, 0, nullptr, makeEvent},
    // Script actions are made for the tag "LUA" (below).
    {"XMLNODE", VeskTypeXmlNode, Named, 0, nullptr, nullptr},
    // Painted by its parent's paint through the game's listener; scripts,
    // embedding and clean-up do not treat it as a component.
    {"CODEPAINT", VeskTypeCodePaint, Named, 0, make<VeskPaintCallback>, nullptr},
    {"MOVIE", VeskTypeMovie, Named | Component | Updatable | TopLevel, bit(VeskTypeFrameSet), make<VeskMovie>, nullptr},
    {"FRAME", VeskTypeFrame, Named | Component, bit(VeskTypeImage), make<VeskMovieFrame>, nullptr},
    {"FRAMESET", VeskTypeFrameSet, Named | Component, bit(VeskTypeFrame), make<VeskMovieFrameSet>, nullptr},
    {"RECT", VeskTypeRegion, Named | Component, 0, makeRegion<VeskRegion::Rect>, nullptr},
    {"BEHAVIOUR", VeskTypeBehaviour, Named | TopLevel, 0, nullptr, makeBehaviour},
    {"DROPTARGET", VeskTypeDropTarget, Named | Component, 0, make<VeskDropTarget>, nullptr},
    {"EMITTER", VeskTypeEmitter, Named | Component | Updatable, 0, make<VeskEmitter>, nullptr},
    // Stands alone at the top of a file too, like a button: border panels
    // take templates, which live in template files outside any screen.
    {"BORDERPANEL", VeskTypeBorderPanel, Named | Component | TopLevel, 0, make<VeskBorderPanel>, nullptr},
    // In register look-ups: any type. No element carries this tag.
    {"UNKNOWN", VeskTypeUnknown, 0, 0, nullptr, nullptr},

    // Further tags of the types above.
    {"LINE", VeskTypeRegion, Named, 0, makeRegion<VeskRegion::Line>, nullptr},
    {"ELLIPSE", VeskTypeRegion, Named, 0, makeRegion<VeskRegion::Ellipse>, nullptr},
    // A region as a geometric object that hands out points; not a child tag.
    {"REGION", VeskTypeRegion, TopLevel, 0, nullptr, makeRegionObject},
    {"LUA", VeskTypeXmlNode, 0, 0, nullptr, makeXmlNode},
    // Content places slider bars at the top level; no built-in type makes one.
    {"SLIDERBAR", -1, TopLevel, 0, nullptr, nullptr},
};

constexpr bool typeRowsInCodeOrder() {
    for (int i = 0; i < VeskTypeCount; ++i)
        if (kRows[i].type != i) return false;
    return true;
}
static_assert(std::size(kRows) >= VeskTypeCount && typeRowsInCodeOrder(),
              "the first rows of the type table are the type codes in order");

// Content nests a handful of levels; a runaway nesting is cut off rather
// than recursing until the stack runs out.
constexpr int kMaxNesting = 256;

template <class Maker>
struct RegisteredTag {
    std::string tag;
    Maker maker;
};

template <class Maker>
std::vector<RegisteredTag<Maker>>& registeredTags() {
    static std::vector<RegisteredTag<Maker>> tags;
    return tags;
}

template <class Maker>
void registerTag(const char* tag, Maker maker) {
    for (RegisteredTag<Maker>& r : registeredTags<Maker>())
        if (strcasecmp(r.tag.c_str(), tag) == 0) {
            r.maker = maker;
            return;
        }
    registeredTags<Maker>().push_back({tag, maker});
}

// The maker registered by code for the tag, else the table's; null when
// neither makes anything.
template <class Maker>
Maker makerOf(const char* tag, Maker VeskTypeRow::*field) {
    for (const RegisteredTag<Maker>& r : registeredTags<Maker>())
        if (strcasecmp(r.tag.c_str(), tag) == 0) return r.maker;
    const VeskTypeRow* row = veskTagRow(tag);
    return row ? row->*field : nullptr;
}

}  // namespace

std::span<const VeskTypeRow> veskTypeRows() { return kRows; }

const VeskTypeRow* veskTypeRowOf(int type) { return type >= 0 && type < VeskTypeCount ? &kRows[type] : nullptr; }

const VeskTypeRow* veskTagRow(const char* tag) {
    if (!tag) return nullptr;
    for (const VeskTypeRow& row : kRows)
        if (strcasecmp(tag, row.tag) == 0) return &row;
    return nullptr;
}

const char* veskTagOfType(int type) {
    const VeskTypeRow* row = veskTypeRowOf(type);
    return row ? row->tag : kRows[VeskTypeUnknown].tag;
}

int veskTypeOfTag(const char* tag) {
    const VeskTypeRow* row = veskTagRow(tag);
    return row && row->has(VeskTagNamesType) ? row->type : -1;
}

bool veskIsComponentType(int type) {
    const VeskTypeRow* row = veskTypeRowOf(type);
    return row && row->has(VeskTypeIsComponent);
}

bool veskIsUpdatableType(int type) {
    const VeskTypeRow* row = veskTypeRowOf(type);
    return row && row->has(VeskTypeIsUpdatable);
}

bool veskTypeHoldsChild(int parentType, int childType) {
    const VeskTypeRow* row = veskTypeRowOf(parentType);
    return row && childType >= 0 && childType < VeskTypeCount && (row->childTypes & bit(childType)) != 0;
}

void registerComponentTag(const char* tag, VeskComponentMaker maker) { registerTag(tag, maker); }

void registerObjectTag(const char* tag, VeskObjectMaker maker) { registerTag(tag, maker); }

VeskComponent* createComponent(XmlElement* element, VeskComponent* parent, int depth) {
    if (!element || depth > kMaxNesting) return nullptr;
    const char* tag = VeskXml::name(element);
    VeskComponentMaker maker = makerOf(tag, &VeskTypeRow::component);
    VeskComponent* c = maker ? maker(tag) : nullptr;
    if (!c) return nullptr;
    // The parent is known before load so that attribute reading already sees
    // the screen and its coordinate factor.
    c->setParent(parent);
    c->load(element, depth + 1);
    return c;
}

VeskObject* createObject(XmlElement* element, VeskComponent* owner, int depth) {
    if (!element || depth > kMaxNesting) return nullptr;
    const char* tag = VeskXml::name(element);
    VeskObjectMaker maker = makerOf(tag, &VeskTypeRow::object);
    VeskObject* object = maker ? maker(tag, owner) : nullptr;
    if (object) object->load(element, depth + 1);
    return object;
}
