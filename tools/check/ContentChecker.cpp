/*
 * Checks a game's content tree the way the engine would read it and collects diagnostics with file
 * and line. ContentChecker::run drives it: atlases and the startup file come first, then one scope
 * for global/ and one for each screen folder, then styles, scripts and scenes. While reading,
 * SceneWalker compares elements and attributes with the tag descriptions, records what each scope
 * defines and queues every mention of something defined elsewhere. Only when all scopes are filled
 * does resolveReferences look the queued names up, so a name may be used before its definition is
 * read. The global scope must stay at index 0 of scopes_.
 */
#include "ContentChecker.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <rapidxml/rapidxml.hpp>

#include "LuaSource.h"
#include "resources/Atlas.h"
#include "vesk/ScriptLibrary.h"
#include "vesk/VeskReference.h"
#include "vesk/VeskTypeTable.h"

namespace {

using Xml = rapidxml::xml_node<char>;
using K = VeskValueKind;

// Bitmap fonts the game shell creates; a text naming another font stays empty.
const char* const kGameFonts[] = {"s", "b"};

// checkAtlases looks these up by suffix; the first bytes of the content, not the name, decide
// whether a file is parsed as an image or a sound atlas.
const char* const kAtlasNames[] = {"DXT1_ImgAtlas.iaf", "DXT3_ImgAtlas.iaf", "SndAtlas.saf"};

// A text shorter than head compares unequal, so no length test is needed. An empty head matches
// every text.
bool startsWith(const std::string& text, const std::string& head) { return text.compare(0, head.size(), head) == 0; }

// The size test must come first: the subtraction is unsigned and would wrap around for a text
// shorter than its tail.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string upper(std::string text) {
    // toupper is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the cast.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool equalNoCase(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// Counts the insertions, deletions and replacements that turn a into b, ignoring case, and keeps
// just one row of the usual table. "widht" and "width" are 2 apart, since a swap of neighbours
// counts as two replacements.
int editDistance(const std::string& a, const std::string& b) {
    std::vector<int> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= a.size(); ++i) {
        // The value of the previous row one column to the left. The row is overwritten in place,
        // so it has to be saved before it is lost.
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= b.size(); ++j) {
            const int above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // Here row[j] is still the previous row and row[j - 1] already the current one, so the
            // three candidates are dropping a character of a, inserting one of b, and replacing or
            // keeping.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Line numbers of positions in a text.
class Lines {
public:
    explicit Lines(const std::string& text) {
        // Scanning from front to back leaves the breaks in ascending order, which the binary
        // searches below rely on.
        for (size_t i = 0; i < text.size(); ++i)
            if (text[i] == '\n') breaks_.push_back(i);
    }
    // A line break belongs to the line it ends.
    int lineOf(size_t offset) const {
        return static_cast<int>(std::lower_bound(breaks_.begin(), breaks_.end(), offset) - breaks_.begin()) + 1;
    }
    int columnOf(size_t offset) const {
        const auto it = std::lower_bound(breaks_.begin(), breaks_.end(), offset);
        // The line starts just after the previous break, or at 0 on the first line. In "ab\ncd"
        // offset 4 has its line start at 3 and so column 2. Columns count bytes.
        const size_t start = it == breaks_.begin() ? 0 : *(it - 1) + 1;
        return static_cast<int>(offset - start) + 1;
    }

private:
    std::vector<size_t> breaks_;
};

// A parsed XML file with line numbers for its nodes.
class XmlFile {
public:
    // rapidxml parses in place and writes into the text, so it gets its own copy. Names and values
    // still begin where they stood in the file, so their offsets in buffer_ can be looked up in
    // lines_, which was built from the untouched bytes.
    XmlFile(const ContentFile& file) : file_(file), lines_(file.bytes), buffer_(file.bytes.begin(), file.bytes.end()) {
        // rapidxml finds the end of its input by a terminating zero.
        buffer_.push_back('\0');
    }

    // The root element, or null with the parser's position and reason in
    // errorLine, errorColumn and error.
    Xml* parse() {
        try {
            // Comments are kept as nodes, so code that walks the tree has to skip whatever is not
            // an element.
            doc_.parse<rapidxml::parse_comment_nodes>(buffer_.data());
        } catch (const rapidxml::parse_error& e) {
            // The exception points into the parsed buffer, so subtracting its start gives the file
            // offset.
            const size_t offset = static_cast<size_t>(e.where<char>() - buffer_.data());
            errorLine = lines_.lineOf(offset);
            errorColumn = lines_.columnOf(offset);
            error = e.what();
            return nullptr;
        }
        // The engine does not compare closing tags with their opening
        // tags; a mismatch parses, but is almost always a slip.
        std::vector<char> strict(file_.bytes.begin(), file_.bytes.end());
        strict.push_back('\0');
        try {
            rapidxml::xml_document<char> check;
            check.parse<rapidxml::parse_comment_nodes | rapidxml::parse_validate_closing_tags>(strict.data());
        } catch (const rapidxml::parse_error& e) {
            const size_t offset = static_cast<size_t>(e.where<char>() - strict.data());
            mismatchLine = lines_.lineOf(offset);
            mismatch = e.what();
        }
        // Comments may stand before the root, so the first node need not be an element.
        for (Xml* n = doc_.first_node(); n; n = n->next_sibling())
            if (n->type() == rapidxml::node_element) return n;
        // The text parsed but holds no element, as with an empty file, so there is no parser
        // position and the start of the file stands in for it.
        errorLine = 1;
        errorColumn = 1;
        error = "no element";
        return nullptr;
    }

    // Gives 0 for a pointer outside the buffer. rapidxml returns a static empty string for a node
    // without a name or value, and subtracting that would yield a meaningless offset.
    int lineOf(const char* p) const {
        if (p < buffer_.data() || p >= buffer_.data() + buffer_.size()) return 0;
        return lines_.lineOf(static_cast<size_t>(p - buffer_.data()));
    }
    // Works through the position of the tag name, so the line is the one where the element opens,
    // even when its attributes run over several lines.
    int lineOf(const Xml* node) const { return lineOf(node->name()); }
    const ContentFile& file() const { return file_; }

    // The diagnostic for a file that does not parse: where, why, and what the
    // engine then does (`consequence`).
    std::string malformed(const char* consequence) const {
        return "malformed XML at column " + std::to_string(errorColumn) + ": " + error + " (" + consequence + ")";
    }

    // Set by parse when the file does not parse.
    int errorLine = 0;
    int errorColumn = 0;
    std::string error;
    // Set by parse when a closing tag does not match its element.
    int mismatchLine = 0;
    std::string mismatch;

private:
    // Held by reference: the content file must outlive this object.
    const ContentFile& file_;
    Lines lines_;
    // The nodes of doc_ point into this buffer, so it must not change or grow once parse has run.
    std::vector<char> buffer_;
    rapidxml::xml_document<char> doc_;
};

Xml* firstElement(const Xml* e) {
    for (Xml* n = e->first_node(); n; n = n->next_sibling())
        if (n->type() == rapidxml::node_element) return n;
    return nullptr;
}

Xml* nextElement(const Xml* e) {
    for (Xml* n = e->next_sibling(); n; n = n->next_sibling())
        if (n->type() == rapidxml::node_element) return n;
    return nullptr;
}

// An absent attribute and an empty one both give ""; hasAttribute tells them apart. The name must
// match in case.
std::string attributeText(const Xml* e, const char* name) {
    const auto* a = e->first_attribute(name);
    return a ? std::string(a->value(), a->value_size()) : std::string();
}

bool hasAttribute(const Xml* e, const char* name) { return e->first_attribute(name) != nullptr; }

// Takes the first text or CDATA child only; text that follows a comment or a child element is not
// joined on.
std::string elementText(const Xml* e) {
    for (Xml* n = e->first_node(); n; n = n->next_sibling())
        if (n->type() == rapidxml::node_data || n->type() == rapidxml::node_cdata)
            return std::string(n->value(), n->value_size());
    return {};
}

// Splits at each bar: "left|right" gives two entries, and "left|" gives "left" and an empty one.
// Null and "" both give a single empty entry.
std::vector<std::string> choicesOf(const char* choices) {
    std::vector<std::string> out;
    std::string rest = choices ? choices : "";
    size_t start = 0;
    // The test includes the end of the text so that an empty piece after a last bar is still
    // added.
    while (start <= rest.size()) {
        const size_t bar = rest.find('|', start);
        out.push_back(rest.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    return out;
}

// Why a value does not read as its kind; "" when it reads cleanly.
std::string valueProblem(const VeskAttributeDoc& doc, const std::string& value, Diagnostic::Severity& severity) {
    // Error is the default; the branches where part of the value still reads lower it to Warning.
    // The caller should look at it only when a problem is returned.
    severity = Diagnostic::Error;
    switch (doc.kind) {
    case K::Integer:
    case K::Colour: {
        // An x anywhere selects the hexadecimal reading. "0x1F" passes, while "12px" also lands
        // here, reads 12 and is warned about with the rest "px".
        const bool hex = value.find('x') != std::string::npos;
        const char* p = value.c_str();
        if (hex) {
            if (startsWith(value, "0x")) p += 2;
            char* end = nullptr;
            std::strtoul(p, &end, 16);
            if (end == p) return "\"" + value + "\" is not a hexadecimal number";
            if (*end) {
                severity = Diagnostic::Warning;
                return "\"" + value + "\": the reading stops at \"" + std::string(end) + "\"";
            }
            return "";
        }
        char* end = nullptr;
        std::strtol(p, &end, 10);
        // No digit was consumed, which also covers an empty value. With "12abc" the end moves past
        // 12, so the next test gives a warning that names "abc".
        if (end == p) return "\"" + value + "\" is not a whole number (it reads as the default)";
        if (*end) {
            severity = Diagnostic::Warning;
            return "\"" + value + "\" is read only up to \"" + std::string(end) + "\"";
        }
        return "";
    }
    case K::Number: {
        char* end = nullptr;
        std::strtod(value.c_str(), &end);
        if (end == value.c_str()) return "\"" + value + "\" is not a number (it reads as 0)";
        if (*end) {
            severity = Diagnostic::Warning;
            return "\"" + value + "\" is read only up to \"" + std::string(end) + "\"";
        }
        return "";
    }
    case K::Boolean: {
        static const char* const words[] = {"true", "false", "1", "0", "yes", "no"};
        for (const char* w : words)
            if (equalNoCase(value, w)) return "";
        severity = Diagnostic::Warning;
        // A value outside the list goes by its first letter: "Yep" reads as true and "on" as
        // false. The empty test is needed because strchr also finds the terminating zero, which
        // would make an empty value read as true.
        const bool reads = equalNoCase(value, "true") || (!value.empty() && std::strchr("1tTyY", value[0]));
        return "\"" + value + "\" is not true or false (it reads as " + (reads ? "true" : "false") + ")";
    }
    case K::Choice: {
        const std::vector<std::string> choices = choicesOf(doc.choices);
        for (const std::string& c : choices)
            if (equalNoCase(value, c)) return "";
        std::string list;
        for (const std::string& c : choices) list += (list.empty() ? "" : ", ") + c;
        // The suggestion needs the same choices as the list in the message, so a near miss such as
        // a dropped letter is named along with the full list.
        const std::string near = ContentChecker::closest(value, choices);
        return "\"" + value + "\" is not one of " + list + (near.empty() ? "" : " (did you mean \"" + near + "\"?)");
    }
    // The other kinds have no format to check here. Names of pictures, functions and the like are
    // queued by SceneWalker::attributes and looked up later.
    default: return "";
    }
}

// The candidates for a spelling suggestion, so the common attributes are added only for tags that
// accept them.
std::vector<std::string> attributeNames(const VeskTagDoc& doc) {
    std::vector<std::string> names;
    for (const VeskAttributeDoc& a : doc.attributes) names.push_back(a.name);
    if (doc.commonAttributes)
        for (const VeskAttributeDoc& a : veskCommonAttributeDocs()) names.push_back(a.name);
    return names;
}

// The tags that may be suggested for a misspelt one. The three left out are entries of the
// description table that should not be offered as something to write; EMBEDDEDSCREEN, for one,
// describes a SCREEN written inside another element.
std::vector<std::string> sceneTagNames() {
    std::vector<std::string> names;
    for (const VeskTagDoc& t : veskTagDocs())
        if (t.file == VeskDocFile::Scene && std::strcmp(t.tag, "UNKNOWN") != 0 && std::strcmp(t.tag, "XMLNODE") != 0 &&
            std::strcmp(t.tag, "EMBEDDEDSCREEN") != 0)
            names.push_back(t.tag);
    return names;
}

// Library functions whose first argument is a screen id.
bool takesScreenId(const std::string& name) {
    return name == "transitionInScreen" || name == "runTransition" || name == "veskRunTransition" ||
           name == "setScreenModal";
}

bool isLibraryName(const std::string& name) {
    for (const ScriptLibraryEntry& e : scriptLibraryEntries())
        if (name == e.name) return true;
    for (const ScriptFunctionDoc& d : scriptBuiltinDocs())
        if (name == d.names) return true;
    return false;
}

}  // namespace

// Walks the elements of one parsed file against the tag descriptions.
class SceneWalker {
public:
    // Owns nothing: checker, scope and file must outlive the walker. The scope is an element of
    // scopes_, so that vector must not grow while a walker is in use.
    SceneWalker(ContentChecker& checker, ContentChecker::Scope& scope, XmlFile& file)
        : c_(checker), scope_(scope), file_(file) {}

    void error(const Xml* e, const std::string& m) { c_.report(Diagnostic::Error, origin(), file_.lineOf(e), m); }
    void warning(const Xml* e, const std::string& m) { c_.report(Diagnostic::Warning, origin(), file_.lineOf(e), m); }
    const std::string& origin() const { return file_.file().origin; }

    // Checks the attributes of e against doc and queues its references.
    void attributes(const Xml* e, const VeskTagDoc& doc, bool behaviourRanges = false) {
        for (const auto* a = e->first_attribute(); a; a = a->next_attribute()) {
            const std::string name(a->name(), a->name_size());
            const std::string value(a->value(), a->value_size());
            // Taken from the attribute's own name, so an attribute on a later line of a long tag
            // is reported where it stands.
            const int line = file_.lineOf(a->name());
            const VeskAttributeDoc* ad = veskAttributeDoc(doc, name.c_str());
            if (!ad && behaviourRanges) {
                // "<name>.min" and "<name>.max" give a range; colour2, colour3,
                // ... continue a random pick.
                const size_t dot = name.rfind('.');
                // Retries with the ending cut off, so "speed.min" is checked as "speed" if the tag
                // describes that attribute.
                if (dot != std::string::npos && (name.substr(dot) == ".min" || name.substr(dot) == ".max"))
                    ad = veskAttributeDoc(doc, name.substr(0, dot).c_str());
                // "colour12" is checked as "colour0". The length test keeps out a bare "colour",
                // because all_of is true for an empty range.
                if (!ad && startsWith(name, "colour") && name.size() > 6 &&
                    std::all_of(name.begin() + 6, name.end(), [](char ch) { return std::isdigit((unsigned char)ch); }))
                    ad = veskAttributeDoc(doc, "colour0");
            }
            if (!ad) {
                const std::string near = ContentChecker::closest(name, attributeNames(doc));
                std::string m = "unknown attribute \"" + name + "\" on " + doc.tag;
                if (!near.empty())
                    m += equalNoCase(near, name)
                             ? " (did you mean \"" + near + "\"? attribute names are case-sensitive)"
                             : " (did you mean \"" + near + "\"?)";
                c_.report(Diagnostic::Error, origin(), line, m + "; the engine ignores it");
                // There is no description to go on with; the code below dereferences ad.
                continue;
            }
            Diagnostic::Severity severity;
            const std::string problem = valueProblem(*ad, value, severity);
            if (!problem.empty())
                c_.report(severity, origin(), line, std::string(doc.tag) + " " + name + ": " + problem);
            switch (ad->kind) {
            case K::Picture:
            case K::Font:
            case K::Style:
            case K::Function:
            case K::Screen:
            case K::Template:
            case K::Behaviour:
            case K::FrameSet:
                // Only queued, because the definition may be in a file that is read later. The
                // entry carries the scope's prefix and copies of the strings, so it stays valid
                // after the file's buffer is gone.
                c_.references_.push_back({static_cast<int>(ad->kind), value, name, scope_.prefix, origin(), line});
                break;
            default: break;
            }
        }
    }

    // Records the first place where an id is defined in this scope. A repeat is reported and not
    // stored, so later clashes still point to the first one. Elements without an id are passed
    // over.
    void define(const Xml* e) {
        const std::string id = attributeText(e, "id");
        if (id.empty()) return;
        const int line = file_.lineOf(e);
        auto clash = [&](const ContentChecker::Scope& s) {
            auto it = s.ids.find(id);
            if (it == s.ids.end()) return false;
            error(e, "id \"" + id + "\" is used twice (first at " + it->second.first + ":" +
                         std::to_string(it->second.second) + "); scripts find only one of them");
            return true;
        };
        if (clash(scope_)) return;
        // A level is loaded along with global/, so its ids must not repeat a global one. This
        // finds them because run reads the global scenes before the levels. Two different levels
        // may use the same id.
        if (&scope_ != &c_.scopes_[0] && clash(c_.scopes_[0])) return;
        scope_.ids[id] = {origin(), line};
    }

    // Checks one element and then its children, calling itself for those that are components too.
    // What it records in the scope and in fontsUsed_ is used by resolveReferences, checkFonts and
    // the last part of run.
    void component(const Xml* e, const VeskTypeRow& row) {
        c_.usage_.tags.insert(upper(e->name()));
        const VeskTagDoc* doc = veskTagDoc(e->name(), VeskDocFile::Scene);
        if (doc) attributes(e, *doc);
        define(e);
        const int type = row.type;
        // An element without an id adds "" here and in the next line; that matches no reference,
        // since resolveReferences skips empty names.
        if (type == VeskTypeFrameSet) scope_.frameSets.insert(attributeText(e, "id"));
        if (type == VeskTypeScreen) scope_.screenElements.insert(attributeText(e, "id"));
        if (type == VeskTypeText || type == VeskTypeTextInput)
            c_.fontsUsed_.insert(hasAttribute(e, "font") ? attributeText(e, "font") : std::string("s"));
        const bool takesTemplates = type == VeskTypeButton || type == VeskTypeBorderPanel;
        for (Xml* child = firstElement(e); child; child = nextElement(child)) {
            const std::string tag = child->name();
            const int code = veskTypeOfTag(tag.c_str());
            // These three tags are tested before the type table because each has a description of
            // its own and is not walked as a component.
            if (equalNoCase(tag, "EVENT")) {
                event(child);
            } else if (equalNoCase(tag, "SCREEN")) {
                c_.usage_.tags.insert("SCREEN");
                // A SCREEN inside another element refers to a screen and does not define one, so
                // it has its own description and its id is not added to screenElements.
                attributes(child, *veskTagDoc("EMBEDDEDSCREEN", VeskDocFile::Scene));
            } else if (equalNoCase(tag, "TEMPLATE") && takesTemplates) {
                c_.usage_.tags.insert("TEMPLATE");
                attributes(child, *veskTagDoc("TEMPLATE", VeskDocFile::Scene));
            } else if (code >= 0 && veskTypeHoldsChild(type, code)) {
                component(child, *veskTagRow(tag.c_str()));
            } else {
                misplaced(child, e->name());
            }
        }
    }

    void event(const Xml* e) {
        c_.usage_.tags.insert("EVENT");
        attributes(e, *veskTagDoc("EVENT", VeskDocFile::Scene));
        // Only a warning, and the check goes on, so mistakes in the script of such an event are
        // still found.
        if (!hasAttribute(e, "type")) warning(e, "EVENT without a type never fires");
        for (Xml* child = firstElement(e); child; child = nextElement(child)) {
            if (!equalNoCase(child->name(), "LUA")) {
                misplaced(child, "EVENT");
                continue;
            }
            c_.usage_.tags.insert("LUA");
            lua(child);
        }
    }

    // Checks the script written inside an event. Library functions are noted as used; any other
    // call is queued as a function reference with an empty attribute, the mark by which
    // resolveReferences knows a call from an attribute.
    void lua(const Xml* e) {
        const std::string text = elementText(e);
        const Xml* textNode = nullptr;
        for (Xml* n = e->first_node(); n; n = n->next_sibling())
            if (n->type() == rapidxml::node_data || n->type() == rapidxml::node_cdata) textNode = n;
        const int line = textNode ? file_.lineOf(textNode->value()) : file_.lineOf(e);
        // Hands the reader the line where the text starts, so the lines it reports are lines of
        // the XML file. An element without text has no usable position and falls back to the line
        // of its tag.
        const LuaFacts facts = readLua(text, origin(), line > 0 ? line : file_.lineOf(e));
        if (!facts.compiles) {
            c_.report(Diagnostic::Error, origin(), facts.errorLine, "Lua syntax error: " + facts.error);
            // The calls of a script that does not compile are not followed up, so one syntax error
            // brings no further messages about names.
            return;
        }
        for (const LuaCall& call : facts.calls) {
            if (isLibraryName(call.name)) {
                c_.usage_.scriptNames.insert(call.name);
                // Only a screen id written as a literal can be looked up. The function's name
                // takes the place of the attribute, so the later message starts with it.
                if (takesScreenId(call.name) && call.hasFirstText)
                    c_.references_.push_back(
                        {static_cast<int>(K::Screen), call.firstText, call.name, scope_.prefix, origin(), call.line});
                continue;
            }
            c_.references_.push_back(
                {static_cast<int>(K::Function), call.name, "", scope_.prefix, origin(), call.line});
        }
    }

    void behaviour(const Xml* e) {
        c_.usage_.tags.insert("BEHAVIOUR");
        attributes(e, *veskTagDoc("BEHAVIOUR", VeskDocFile::Scene));
        define(e);
        // The id goes into ids through define and also into behaviours, so that a behaviour
        // reference cannot be satisfied by some other kind of element.
        scope_.behaviours.insert(attributeText(e, "id"));
        for (Xml* child = firstElement(e); child; child = nextElement(child)) {
            const VeskTagDoc* part = veskTagDoc(child->name(), VeskDocFile::Behaviour);
            if (!part) {
                misplaced(child, "BEHAVIOUR");
                continue;
            }
            c_.usage_.tags.insert(upper(child->name()));
            if (!hasAttribute(child, "type")) warning(child, std::string(part->tag) + " without a type is ignored");
            // The last argument admits the ".min", ".max" and numbered colour forms, which only
            // the parts of a behaviour accept.
            attributes(child, *part, true);
            // A targeted motion's area: a REGION inside the part.
            for (Xml* area = firstElement(child); area; area = nextElement(area))
                if (equalNoCase(area->name(), "REGION")) {
                    c_.usage_.tags.insert("REGION");
                    attributes(area, *veskTagDoc("REGION", VeskDocFile::Scene));
                }
        }
    }

    void misplaced(const Xml* e, const std::string& parent) {
        const std::string tag = e->name();
        // Separates a tag in the wrong place, which gets a warning, from one that is not known at
        // all, which is an error with a suggestion. The behaviour parts are asked for separately
        // because the scene descriptions are a different set.
        const bool known = veskTagRow(tag.c_str()) || veskTagDoc(tag.c_str(), VeskDocFile::Scene) ||
                           veskTagDoc(tag.c_str(), VeskDocFile::Behaviour);
        if (known) {
            warning(e, tag + " is ignored inside " + parent);
            return;
        }
        std::vector<std::string> names = sceneTagNames();
        for (const VeskTagDoc& t : veskTagDocs())
            if (t.file == VeskDocFile::Behaviour) names.push_back(t.tag);
        const std::string near = ContentChecker::closest(tag, names);
        error(e, "unknown tag <" + tag + ">" + (near.empty() ? "" : " (did you mean <" + near + ">?)") +
                     "; the engine ignores it");
    }

    void topLevel(const Xml* root) {
        for (Xml* e = firstElement(root); e; e = nextElement(e)) {
            const std::string tag = e->name();
            const VeskTypeRow* row = veskTagRow(tag.c_str());
            // Tested before the row, because these two are checked by their description alone and
            // need no entry in the type table.
            if (equalNoCase(tag, "CURSOR") || equalNoCase(tag, "DEFAULTFONTSTYLE")) {
                c_.usage_.tags.insert(upper(tag));
                attributes(e, *veskTagDoc(tag.c_str(), VeskDocFile::Scene));
            } else if (row && row->has(VeskTagAtTopLevel)) {
                if (equalNoCase(tag, "SLIDERBAR")) {
                    // Written, so used, even though it makes nothing.
                    c_.usage_.tags.insert("SLIDERBAR");
                    warning(e, "SLIDERBAR makes nothing: no built-in type draws a slider");
                } else if (equalNoCase(tag, "BEHAVIOUR")) {
                    behaviour(e);
                } else if (equalNoCase(tag, "REGION")) {
                    c_.usage_.tags.insert("REGION");
                    attributes(e, *veskTagDoc("REGION", VeskDocFile::Scene));
                    define(e);
                } else {
                    component(e, *row);
                }
            } else {
                misplaced(e, "the top level (VESK)");
            }
        }
    }

private:
    ContentChecker& c_;
    ContentChecker::Scope& scope_;
    XmlFile& file_;
};

// Returns the candidate with the fewest edits, or "" when none is near enough or the list is
// empty. Of several equally near ones the first wins, so the order of the candidates matters.
std::string ContentChecker::closest(const std::string& word, const std::vector<std::string>& candidates) {
    std::string best;
    int bestDistance = 1 << 30;
    for (const std::string& c : candidates) {
        // A match apart from case ends the search at once; callers compare the result with the
        // word again when they want to point out the case.
        if (equalNoCase(c, word)) return c;
        const int d = editDistance(word, c);
        if (d < bestDistance) {
            bestDistance = d;
            best = c;
        }
    }
    // Two edits are allowed for short words and a third of the length for longer ones: 5 letters
    // allow 2, 12 letters allow 4.
    const int allowed = std::max(2, static_cast<int>(word.size()) / 3);
    return bestDistance <= allowed ? best : std::string();
}

int ContentChecker::count(Diagnostic::Severity severity) const {
    return static_cast<int>(std::count_if(out_.begin(), out_.end(), [&](auto& d) { return d.severity == severity; }));
}

void ContentChecker::report(Diagnostic::Severity severity, const std::string& file, int line,
                            const std::string& message) {
    out_.push_back({severity, file, line, message});
}

// Looks in the atlases first and then among the content files, with backslashes turned into
// slashes on both sides of the atlas comparison. It depends on checkAtlases having filled
// atlasPictures_.
bool ContentChecker::pictureExists(const std::string& name) const {
    if (name.empty()) return false;
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    if (atlasPictures_.count(n)) return true;
    for (const std::string& a : atlasPictures_)
        if (endsWith(a, "/" + n)) return true;
    return tree_.findSuffix(n) != nullptr;
}

void ContentChecker::checkAtlases() {
    for (const char* name : kAtlasNames) {
        const ContentFile* f = tree_.findSuffix(name);
        // An absent atlas is no fault in itself; a picture that would have come from it shows up
        // later as an unresolved reference.
        if (!f) continue;
        if (!f->inBundle) {
            report(Diagnostic::Warning, f->origin, 0,
                   "atlases are read only from the res bundle; this loose atlas is not loaded");
            continue;
        }
        const auto* data = reinterpret_cast<const uint8_t*>(f->bytes.data());
        const int length = static_cast<int>(f->bytes.size());
        std::string error;
        if (startsWith(f->bytes, Atlas::imageMagic)) {
            Atlas::ImageLayout layout;
            if (!Atlas::parseImageAtlas(data, length, layout, error)) {
                report(Diagnostic::Error, f->origin, 0,
                       "damaged image atlas: " + error + " (none of its pictures load)");
                // Nothing from a damaged atlas is recorded, so references to pictures found only
                // there are reported as well.
                continue;
            }
            for (const Atlas::ImageEntry& e : layout.entries) {
                std::string n = e.name;
                std::replace(n.begin(), n.end(), '\\', '/');
                if (!n.empty()) atlasPictures_.insert(n);
            }
        } else if (startsWith(f->bytes, Atlas::soundMagic)) {
            std::vector<Atlas::SoundEntry> sounds;
            if (!Atlas::parseSoundAtlas(data, length, sounds, error))
                report(Diagnostic::Error, f->origin, 0, "damaged sound atlas: " + error + " (none of its sounds load)");
        } else {
            report(Diagnostic::Error, f->origin, 0, "not an atlas: it starts with neither ATLAS nor SNDATLAS");
        }
    }
}

// Fills screens_, from which run derives the folders to read. When it returns early, screens_
// stays empty and only global/ is checked.
void ContentChecker::readStartup() {
    const ContentFile* f = tree_.findSuffix("initStart/veskinit.xml");
    if (!f) {
        report(Diagnostic::Error, tree_.originOf("initStart/veskinit.xml"), 0,
               "missing: the engine has no screens to show");
        return;
    }
    XmlFile file(*f);
    Xml* root = file.parse();
    if (!root) {
        report(Diagnostic::Error, f->origin, file.errorLine, file.malformed("the engine shows no screen"));
        return;
    }
    SceneWalker walker(*this, scopes_[0], file);
    // "initial" is checked below, once the screens are known.
    const size_t referencesBefore = references_.size();
    walker.attributes(root, *veskTagDoc("VESKINIT", VeskDocFile::Startup));
    // Drops whatever the root's attributes have queued. The screens are not known yet, and the
    // initial screen gets a message of its own at the end of this method.
    references_.resize(referencesBefore);
    for (Xml* e = firstElement(root); e; e = nextElement(e)) {
        if (!hasAttribute(e, "id")) {
            walker.warning(e, std::string("<") + e->name() + "> without an id describes no screen; it is ignored");
            continue;
        }
        walker.attributes(e, *veskTagDoc("SCREEN", VeskDocFile::Startup));
        StartupScreen s{attributeText(e, "id"), "", f->origin, file.lineOf(e)};
        for (Xml* c = firstElement(e); c; c = nextElement(c)) {
            const VeskTagDoc* doc = veskTagDoc(c->name(), VeskDocFile::Startup);
            if (doc && (equalNoCase(c->name(), "LOADPATH") || equalNoCase(c->name(), "LOADATLAS"))) {
                walker.attributes(c, *doc);
                // When there are several LOADPATH elements, the last one decides the folder.
                if (equalNoCase(c->name(), "LOADPATH")) s.dir = attributeText(c, "dir");
            } else {
                const std::string near = closest(c->name(), {"LOADPATH", "LOADATLAS"});
                walker.warning(c, std::string("<") + c->name() + "> is ignored inside a screen description" +
                                      (near.empty() ? "" : " (did you mean <" + near + ">?)"));
            }
        }
        for (const StartupScreen& other : screens_)
            if (other.id == s.id)
                walker.warning(e, "screen \"" + s.id + "\" is described twice; this description replaces line " +
                                      std::to_string(other.line));
        if (s.dir.empty()) {
            walker.warning(e, "screen \"" + s.id + "\" has no LOADPATH: only global/ content can build it");
        } else {
            // Content names are compared with forward slashes, and this text later becomes the
            // prefix of a scope.
            std::replace(s.dir.begin(), s.dir.end(), '\\', '/');
            bool found = false;
            for (const ContentFile& cf : tree_.files())
                if (startsWith(cf.name, s.dir)) found = true;
            if (!found)
                report(Diagnostic::Error, f->origin, s.line,
                       "screen \"" + s.id + "\": LOADPATH folder \"" + s.dir + "\" holds no content files");
        }
        screens_.push_back(s);
    }
    const std::string initial = attributeText(root, "initial");
    bool known = false;
    for (const StartupScreen& s : screens_) known = known || s.id == initial;
    // A missing initial attribute reads as "" and so is reported here too, unless a screen has an
    // empty id.
    if (!known) {
        std::vector<std::string> ids;
        for (const StartupScreen& s : screens_) ids.push_back(s.id);
        const std::string near = closest(initial, ids);
        report(Diagnostic::Error, f->origin, file.lineOf(root),
               "initial screen \"" + initial + "\" is not described here" +
                   (near.empty() ? "" : " (did you mean \"" + near + "\"?)"));
    }
}

void ContentChecker::readStyles() {
    const ContentFile* f = tree_.findSuffix("textStyle.xml");
    if (!f) return;
    // Set before parsing on purpose of the lookup later: without the file, style references go
    // unchecked, but with a file that fails to parse styles_ is empty and each named style is
    // reported.
    stylesRead_ = true;
    XmlFile file(*f);
    Xml* root = file.parse();
    if (!root) {
        report(Diagnostic::Error, f->origin, file.errorLine, file.malformed("no text styles load"));
        return;
    }
    std::vector<Xml*> lists;
    // The list may be the root itself or a direct child of it, and there may be several.
    if (equalNoCase(root->name(), "StyleTags")) lists.push_back(root);
    for (Xml* c = firstElement(root); c; c = nextElement(c))
        if (equalNoCase(c->name(), "StyleTags")) lists.push_back(c);
    if (lists.empty()) {
        report(Diagnostic::Error, f->origin, file.lineOf(root), "no StyleTags element: no text styles load");
        return;
    }
    SceneWalker walker(*this, scopes_[0], file);
    for (Xml* list : lists)
        for (Xml* e = firstElement(list); e; e = nextElement(e)) {
            const VeskTagDoc* doc = veskTagDoc(e->name(), VeskDocFile::Style);
            // A StyleTags element has no place inside a list, so it is turned away by name even if
            // a description for it is found.
            if (!doc || equalNoCase(e->name(), "StyleTags")) {
                const std::string near = closest(e->name(), {"STYLE", "PARAGRAPH"});
                walker.warning(e, std::string("<") + e->name() + "> is ignored in the text styles" +
                                      (near.empty() ? "" : " (did you mean <" + near + ">?)"));
                continue;
            }
            walker.attributes(e, *doc);
            // PARAGRAPH elements have their attributes checked, but only a STYLE adds a name that
            // texts can refer to.
            if (equalNoCase(e->name(), "STYLE")) styles_.insert(attributeText(e, "name"));
        }
}

// Collects the functions defined by the scripts under the scope's prefix. Calls to functions
// outside the library are passed over here; only the scripts inside scene files have those
// checked.
void ContentChecker::readScripts(Scope& scope) {
    for (const ContentFile& f : tree_.files()) {
        if (!startsWith(f.name, scope.prefix) || !endsWith(f.name, ".lua") || f.name.find("_DS") != std::string::npos)
            continue;
        const LuaFacts facts = readLua(f.bytes, f.origin);
        if (!facts.compiles) report(Diagnostic::Error, f.origin, facts.errorLine, "Lua syntax error: " + facts.error);
        // Merged even after a syntax error, so whatever definitions the reader did deliver still
        // satisfy references.
        scope.functions.insert(facts.functions.begin(), facts.functions.end());
        for (const LuaCall& call : facts.calls) {
            if (!isLibraryName(call.name)) continue;
            usage_.scriptNames.insert(call.name);
            if (takesScreenId(call.name) && call.hasFirstText)
                references_.push_back(
                    {static_cast<int>(K::Screen), call.firstText, call.name, scope.prefix, f.origin, call.line});
        }
    }
}

// Parses one scene file and walks it if its root is VESK. The parsed file lives only as long as
// this call, so everything kept from it is stored as copied strings.
void ContentChecker::readSceneFile(Scope& scope, const ContentFile& f) {
    XmlFile file(f);
    Xml* root = file.parse();
    if (!root) {
        report(Diagnostic::Error, f.origin, file.errorLine, file.malformed("the engine skips the whole file"));
        return;
    }
    if (!file.mismatch.empty())
        report(Diagnostic::Warning, f.origin, file.mismatchLine,
               "a closing tag does not match its element (" + file.mismatch + "); the engine reads on regardless");
    if (!equalNoCase(root->name(), "VESK")) {
        // textStyle.xml is handled by readStyles and has another root, so it is passed over
        // without a warning.
        if (!endsWith(f.name, "textStyle.xml"))
            report(Diagnostic::Warning, f.origin, file.lineOf(root),
                   std::string("root element <") + root->name() + "> is not VESK: the engine skips this file");
        return;
    }
    // A file covered by the prefixes of two scopes is read once for each and counted each time.
    usage_.sceneFiles[f.origin]++;
    usage_.tags.insert("VESK");
    SceneWalker walker(*this, scope, file);
    walker.attributes(root, *veskTagDoc("VESK", VeskDocFile::Scene));
    walker.topLevel(root);
}

void ContentChecker::readScenes(Scope& scope) {
    std::vector<const ContentFile*> files;
    for (const ContentFile& f : tree_.files())
        if (startsWith(f.name, scope.prefix) && endsWith(f.name, ".xml") && f.name.find("_DS") == std::string::npos)
            files.push_back(&f);
    // templates.xml loads first.
    std::stable_partition(files.begin(), files.end(),
                          [](const ContentFile* f) { return f->name.find("templates.xml") != std::string::npos; });
    for (const ContentFile* f : files) readSceneFile(scope, *f);
}

// Must run after readScenes, which fills fontsUsed_, and after checkAtlases, which supplies the
// pictures. Only fonts that some text uses are looked at.
void ContentChecker::checkFonts() {
    for (const std::string& font : fontsUsed_) {
        bool created = false;
        for (const char* g : kGameFonts) created = created || font == g;
        if (!created) {
            report(Diagnostic::Error, tree_.originOf("initStart/" + font + "_font.xml"), 0,
                   "texts name the bitmap font \"" + font +
                       "\", but the game creates only \"s\" and \"b\": those texts stay "
                       "empty");
            continue;
        }
        const std::string name = "initStart/" + font + "_font.xml";
        const ContentFile* f = tree_.findSuffix(name);
        if (!f) {
            report(Diagnostic::Error, tree_.originOf(name), 0,
                   "missing: texts in the font \"" + font + "\" show nothing");
            continue;
        }
        XmlFile file(*f);
        Xml* root = file.parse();
        if (!root) {
            report(Diagnostic::Error, f->origin, file.errorLine, file.malformed("the font has no glyphs"));
            continue;
        }
        SceneWalker walker(*this, scopes_[0], file);
        walker.attributes(root, *veskTagDoc("FONT", VeskDocFile::Font));
        const std::string chars = attributeText(root, "chars");
        int index = 0;
        std::vector<std::string> missing;
        for (Xml* g = firstElement(root); g; g = nextElement(g), ++index) {
            walker.attributes(g, *veskTagDoc("GLYPH", VeskDocFile::Font));
            // Tested for equality so that the message appears once, at the first surplus glyph:
            // with three characters in chars that is the glyph at index 3.
            if (index == static_cast<int>(chars.size()))
                walker.error(g, "more glyph elements than characters in chars (" + std::to_string(chars.size()) + ")");
            // Pictures are numbered by the position of the glyph, from 0: the third glyph of font
            // "s" needs "s2.png".
            const std::string picture = font + std::to_string(index) + ".png";
            if (!pictureExists(picture)) missing.push_back(picture);
        }
        // One message with the count and the first name stands for them all, so a font whose atlas
        // is absent does not flood the output.
        if (!missing.empty())
            report(Diagnostic::Error, f->origin, 0,
                   std::to_string(missing.size()) + " glyph picture(s) missing, first " + missing.front());
    }
}

// Looks up every queued name in the global scope and in the scope where it was used, but not in
// other levels. It needs all scopes to be filled, or names defined later would be reported as
// absent.
void ContentChecker::resolveReferences() {
    auto scopeOf = [&](const std::string& prefix) -> const Scope* {
        for (const Scope& s : scopes_)
            if (s.prefix == prefix) return &s;
        return nullptr;
    };
    for (const Reference& r : references_) {
        // An attribute written with an empty value names nothing, so there is nothing to look up.
        if (r.value.empty()) continue;
        const Scope* own = scopeOf(r.scopePrefix);
        const Scope& global = scopes_[0];
        const std::string where = r.scopePrefix == "global/" ? "global/" : "global/ or " + r.scopePrefix;
        // Takes the collection to search as a pointer to member, such as &Scope::functions, so
        // that one lambda serves functions, behaviours and frame sets.
        auto inScopes = [&](auto member) {
            return (global.*member).count(r.value) || (own && (own->*member).count(r.value));
        };
        const std::string what = r.attribute.empty() ? "calls" : r.attribute + " names";
        switch (static_cast<K>(r.kind)) {
        case K::Picture:
            if (!pictureExists(r.value))
                report(Diagnostic::Error, r.file, r.line,
                       r.attribute + ": picture \"" + r.value + "\" is neither a content file nor in an atlas");
            break;
        case K::Function:
            if (!inScopes(&Scope::functions) && !isLibraryName(r.value)) {
                std::vector<std::string> known(global.functions.begin(), global.functions.end());
                if (own) known.insert(known.end(), own->functions.begin(), own->functions.end());
                const std::string near = closest(r.value, known);
                // A function named by an attribute is an error, while a call inside a script,
                // marked by the empty attribute, is only a warning.
                report(r.attribute.empty() ? Diagnostic::Warning : Diagnostic::Error, r.file, r.line,
                       what + " the function " + r.value + ", which no script in " + where + " defines" +
                           (near.empty() ? "" : " (did you mean " + near + "?)"));
            }
            break;
        case K::Template: {
            // Any element with an id will do, because ids does not record the kind of element.
            const bool found = global.ids.count(r.value) || (own && own->ids.count(r.value));
            if (!found)
                report(Diagnostic::Error, r.file, r.line, "template \"" + r.value + "\" is not defined in " + where);
            break;
        }
        case K::Behaviour:
            if (!inScopes(&Scope::behaviours))
                report(Diagnostic::Error, r.file, r.line, "behaviour \"" + r.value + "\" is not defined in " + where);
            break;
        case K::FrameSet:
            if (!inScopes(&Scope::frameSets))
                report(Diagnostic::Error, r.file, r.line, "frame set \"" + r.value + "\" is not defined in " + where);
            break;
        case K::Screen: {
            bool found = false;
            for (const StartupScreen& s : screens_) found = found || s.id == r.value;
            // A SCREEN element in a level's own files makes a screen too (a
            // dialog shown over its level, say).
            for (const Scope& scope : scopes_) found = found || scope.screenElements.count(r.value) > 0;
            if (!found) {
                std::vector<std::string> ids;
                for (const StartupScreen& s : screens_) ids.push_back(s.id);
                const std::string near = closest(r.value, ids);
                report(Diagnostic::Error, r.file, r.line,
                       r.attribute + ": screen \"" + r.value + "\" is not described in initStart/veskinit.xml" +
                           (near.empty() ? "" : " (did you mean \"" + near + "\"?)"));
            }
            break;
        }
        case K::Style:
            // Without a style file there is nothing to compare with, so no style is reported then.
            if (stylesRead_ && !styles_.count(r.value))
                report(Diagnostic::Warning, r.file, r.line, "text style \"" + r.value + "\" is not in textStyle.xml");
            break;
        case K::Font: break;  // checked with the fonts
        default: break;
        }
    }
}

void ContentChecker::checkEngineCalls() {
    static const char* const called[] = {"cacheGlobals", "update", "getGameText", "soundEvent", "loadGame"};
    for (const char* name : called) {
        bool defined = false;
        // A definition in any scope is enough, even if only one level has it.
        for (const Scope& s : scopes_) defined = defined || s.functions.count(name);
        if (!defined)
            report(Diagnostic::Warning, tree_.originOf("global/"), 0,
                   std::string("no script defines ") + name + ", which the engine calls (see engine-calls.md)");
    }
}

// Runs the whole check; the order of the steps matters. Atlases come before anything that asks for
// pictures, the startup file before the scopes made from it, and the lookups after all scripts and
// scenes.
void ContentChecker::run() {
    scopes_.clear();
    // Has to be the first element: scopes_[0] is taken as the global scope throughout, and it must
    // exist before readStartup uses it.
    scopes_.push_back(Scope{"global/", {}, {}, {}, {}, {}});
    checkAtlases();
    readStartup();
    for (const StartupScreen& s : screens_) {
        if (s.dir.empty()) continue;
        bool seen = false;
        for (const Scope& scope : scopes_) seen = seen || scope.prefix == s.dir;
        // Screens that share a folder share one scope, so its files are not read twice. All scopes
        // are added before the reading starts, because growing the vector would invalidate the
        // references that the loops and walkers below hold.
        if (!seen) scopes_.push_back(Scope{s.dir, {}, {}, {}, {}, {}});
    }
    readStyles();
    for (Scope& scope : scopes_) readScripts(scope);
    for (Scope& scope : scopes_) readScenes(scope);
    checkFonts();
    resolveReferences();
    checkEngineCalls();

    // Each described screen needs its SCREEN element where it loads.
    for (const StartupScreen& s : screens_) {
        // The element may be in global/ or in the screen's own folder. One in another level's
        // folder does not count, since that folder is not loaded for this screen.
        bool found = scopes_[0].screenElements.count(s.id) > 0;
        for (const Scope& scope : scopes_)
            if (scope.prefix == s.dir) found = found || scope.screenElements.count(s.id);
        if (!found)
            report(Diagnostic::Error, s.file, s.line,
                   "screen \"" + s.id + "\" has no SCREEN element in " + (s.dir.empty() ? "global/" : s.dir) +
                       ": changing to it shows nothing");
    }
    // Level files that no screen loads.
    for (const ContentFile& f : tree_.files()) {
        // Only scene and script files under levels/ are considered; pictures and other files there
        // are not reported.
        if (!startsWith(f.name, "levels/") || !(endsWith(f.name, ".xml") || endsWith(f.name, ".lua"))) continue;
        bool loaded = false;
        for (const Scope& scope : scopes_) loaded = loaded || startsWith(f.name, scope.prefix);
        if (!loaded) report(Diagnostic::Warning, f.origin, 0, "no screen's LOADPATH covers this file: it never loads");
    }
}
