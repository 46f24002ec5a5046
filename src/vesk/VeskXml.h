#pragma once

// Attribute access on the in-place parsed XML trees of scene files and
// bitmap font descriptions. Element names are compared without regard to
// case by the callers; attribute names match case-sensitively.

namespace rapidxml {
template <class Ch>
class xml_node;
template <class Ch>
class xml_document;
}  // namespace rapidxml

using XmlElement = rapidxml::xml_node<char>;

#include <cstddef>
#include <string>

namespace VeskXml {

// Why a text is not well formed: the parser's reason and the byte offset in
// the text where it stopped.
struct ParseFailure {
    bool failed = false;
    size_t offset = 0;
    std::string reason;
};

// Parses text in place (the text is modified and must outlive the tree) into
// doc and returns the first element, or null when the text is not well
// formed or holds no element. When it is not well formed and failure is
// given, failure says where and why.
XmlElement* parse(rapidxml::xml_document<char>& doc, char* text, ParseFailure* failure = nullptr);

// The line and column (both from 1) of a byte offset in a text; an offset
// past the end counts as the end.
void lineAndColumn(const char* text, size_t offset, int& line, int& column);

const char* name(const XmlElement* element);
bool nameIs(const XmlElement* element, const char* tag);  // any case
bool isElement(const XmlElement* node);
bool isComment(const XmlElement* node);

bool has(const XmlElement* element, const char* attribute);
// The attribute's text, or fallback when absent.
const char* text(const XmlElement* element, const char* attribute, const char* fallback = nullptr);
// An integer attribute: hexadecimal (optional "0x") when the text contains a
// lower-case 'x' anywhere, else signed decimal; the reading stops at the
// first character that does not fit. fallback when absent or when the text
// does not begin with a number at all.
int intValue(const XmlElement* element, const char* attribute, int fallback);
int parseInt(const char* text, int fallback);
// A decimal attribute; fallback when absent, 0 when it cannot be read.
float floatValue(const XmlElement* element, const char* attribute, float fallback);
// True for "true" in any case or a text beginning with 1, t, T, y or Y.
bool boolValue(const XmlElement* element, const char* attribute, bool fallback);
bool parseBool(const char* text);

// Child nodes in document order (all kinds); null past the end.
int childCount(const XmlElement* element);
XmlElement* childAt(const XmlElement* element, int index);
// The first and next element children (text and comment nodes skipped).
XmlElement* firstElement(const XmlElement* element);
XmlElement* nextElement(const XmlElement* element);
// The text of the element's first text or CDATA child; "" when none.
const char* elementText(const XmlElement* element);
bool isTextEmpty(const XmlElement* element);

}  // namespace VeskXml
