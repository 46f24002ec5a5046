#pragma once

#include <span>

// Descriptions of the content vocabulary for makers: every tag and attribute
// the loaders read, every event type, every script function and every
// function the engine calls by name. The reference generator writes them
// out and the content checker validates content against them; tests keep
// them in step with the type table, the event names, the script library and
// the attributes the loaders read.

// Which kind of file a tag belongs to.
enum class VeskDocFile {
    Scene,      // scene files of the global and level folders (also templates.xml)
    Startup,    // initStart/veskinit.xml
    Behaviour,  // the parts inside a BEHAVIOUR element
    Font,       // a bitmap font description initStart/<name>_font.xml
    Style,      // the text styles file textStyle.xml
};

// The kind of value an attribute holds; the checker reads values by it.
enum class VeskValueKind {
    Text,       // any text
    Integer,    // decimal, or hexadecimal when the text holds an 'x'
    Number,     // decimal number
    Boolean,    // true/false (also 1/0, yes/no)
    Colour,     // hexadecimal 0xRRGGBB or 0xAARRGGBB
    Choice,     // one of the words in VeskAttributeDoc::choices
    Id,         // an id of this element, unique within its file
    Picture,    // the name of a picture: a loose file or an atlas entry
    Font,       // the name of a bitmap font
    Style,      // the name of a style in textStyle.xml
    Function,   // the name of a Lua function the scripts define
    Screen,     // the id of a screen described in the start-up file
    Template,   // the id of a template component (templates.xml)
    Behaviour,  // the id of a BEHAVIOUR
    FrameSet,   // the id of a FRAMESET of the same movie
    GameText,   // a key passed to the script function getGameText
    Folder,     // a content folder
    Lua,        // Lua source run as it is
};

struct VeskAttributeDoc {
    const char* name;
    VeskValueKind kind;
    const char* choices;       // Choice: the accepted words, separated by '|'; else null
    const char* defaultValue;  // as the maker would write it; "—" when there is none
    const char* meaning;
};

struct VeskTagDoc {
    const char* tag;
    VeskDocFile file;
    const char* meaning;
    bool commonAttributes;  // also reads the attributes every component has
    std::span<const VeskAttributeDoc> attributes;
    const char* children;  // what may stand inside it, for the reader
};

std::span<const VeskTagDoc> veskTagDocs();
// The row of a tag in a kind of file (tags compared without regard to
// case, as the loaders do); null when the tag is not described.
const VeskTagDoc* veskTagDoc(const char* tag, VeskDocFile file);
// The attributes every component reads (position, scale, look, input).
std::span<const VeskAttributeDoc> veskCommonAttributeDocs();
// The attribute of a tag (its own or a common one), null when the tag does
// not read it. Attribute names are compared case-sensitively.
const VeskAttributeDoc* veskAttributeDoc(const VeskTagDoc& tag, const char* attribute);

// The values of an EVENT element's "type".
struct VeskEventDoc {
    const char* name;
    int kind;  // VeskEventKind
    const char* when;
};
std::span<const VeskEventDoc> veskEventDocs();

// One function of the script library; the names that share it are listed
// together, the first being the preferred one.
struct ScriptFunctionDoc {
    const char* names;  // space-separated
    const char* arguments;
    const char* results;
    const char* meaning;
    const char* example;
    // Does nothing on this platform, or always answers the same.
    bool inert = false;
};
std::span<const ScriptFunctionDoc> scriptFunctionDocs();
// The four functions of the script host itself (sound and printing).
std::span<const ScriptFunctionDoc> scriptBuiltinDocs();

// Functions the content defines and the engine calls by name.
struct EngineCallDoc {
    const char* name;  // a fixed name, or the attribute that names it
    const char* arguments;
    const char* results;
    const char* when;
};
std::span<const EngineCallDoc> engineCallDocs();

// Texts for the kinds of file and of value.
const char* veskDocFileName(VeskDocFile file);
const char* veskValueKindName(VeskValueKind kind);
