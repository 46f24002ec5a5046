/*
 * Wraps the XML parser so that scene code can read trees without null checks: the readers here
 * accept a null element and answer with a fallback, an empty string, zero or null. parse builds
 * the tree inside the caller's buffer, and the strings that name, text and elementText take from
 * it point into that buffer. The typed readers fetch the raw text first and then convert it.
 * Comments are kept as nodes, so walking by index meets them while firstElement and nextElement
 * step over them.
 */
#include "vesk/VeskXml.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <rapidxml/rapidxml.hpp>

namespace VeskXml {

XmlElement* parse(rapidxml::xml_document<char>& doc, char* text, ParseFailure* failure) {
    if (!text) return nullptr;
    // The parser reports malformed text by throwing; a damaged file is
    // skipped like a missing one (the caller says so where it knows the file).
    try {
        doc.parse<rapidxml::parse_comment_nodes>(text);
    } catch (const rapidxml::parse_error& error) {
        if (failure) {
            failure->failed = true;
            failure->reason = error.what();
            const char* where = error.where<char>();
            // The parser stops inside the text or at its terminator.
            failure->offset = where && where >= text ? static_cast<size_t>(where - text) : 0;
        }
        // Parsing may have stopped halfway, so the partly built tree is dropped before the caller
        // sees doc again.
        doc.clear();
        return nullptr;
    }
    // A comment may stand before the root element, so the first node is not necessarily the root.
    XmlElement* node = doc.first_node();
    while (node && !isElement(node)) node = node->next_sibling();
    return node;
}

void lineAndColumn(const char* text, size_t offset, int& line, int& column) {
    line = 1;
    column = 1;
    if (!text) return;
    for (size_t i = 0; i < offset && text[i]; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
}

const char* name(const XmlElement* element) { return element ? element->name() : ""; }

bool nameIs(const XmlElement* element, const char* tag) { return element && strcasecmp(element->name(), tag) == 0; }

bool isElement(const XmlElement* node) { return node && node->type() == rapidxml::node_element; }
bool isComment(const XmlElement* node) { return node && node->type() == rapidxml::node_comment; }

bool has(const XmlElement* element, const char* attribute) {
    return element && element->first_attribute(attribute) != nullptr;
}

const char* text(const XmlElement* element, const char* attribute, const char* fallback) {
    if (!element) return fallback;
    const rapidxml::xml_attribute<char>* a = element->first_attribute(attribute);
    return a ? a->value() : fallback;
}

int parseInt(const char* s, int fallback) {
    if (!s) return fallback;
    char* end = nullptr;
    if (strchr(s, 'x')) {
        const unsigned long long v = strtoull(s, &end, 16);
        if (end == s) return fallback;
        // Going through unsigned keeps the low 32 bits: "0xFFFF0000" becomes -65536, which has the
        // same bit pattern.
        return static_cast<int>(static_cast<unsigned>(v));
    }
    const long long v = strtoll(s, &end, 10);
    if (end == s) return fallback;
    return static_cast<int>(v);
}

int intValue(const XmlElement* element, const char* attribute, int fallback) {
    return parseInt(text(element, attribute), fallback);
}

float floatValue(const XmlElement* element, const char* attribute, float fallback) {
    const char* s = text(element, attribute);
    if (!s) return fallback;
    char* end = nullptr;
    const float v = strtof(s, &end);
    // Unreadable text gives 0 even when fallback is something else, while "12px" gives 12.
    return end == s ? 0.0f : v;
}

bool parseBool(const char* s) {
    if (!s) return false;
    if (strcasecmp(s, "true") == 0) return true;
    return s[0] == '1' || s[0] == 't' || s[0] == 'T' || s[0] == 'y' || s[0] == 'Y';
}

bool boolValue(const XmlElement* element, const char* attribute, bool fallback) {
    const char* s = text(element, attribute);
    return s ? parseBool(s) : fallback;
}

int childCount(const XmlElement* element) {
    int n = 0;
    if (element)
        for (XmlElement* c = element->first_node(); c; c = c->next_sibling()) ++n;
    return n;
}

// Walks from the first child on each call, so a loop over indexes costs quadratic time.
XmlElement* childAt(const XmlElement* element, int index) {
    if (!element || index < 0) return nullptr;
    XmlElement* c = element->first_node();
    for (int i = 0; c && i < index; ++i) c = c->next_sibling();
    return c;
}

XmlElement* firstElement(const XmlElement* element) {
    if (!element) return nullptr;
    XmlElement* c = element->first_node();
    while (c && !isElement(c)) c = c->next_sibling();
    return c;
}

XmlElement* nextElement(const XmlElement* element) {
    if (!element) return nullptr;
    XmlElement* c = element->next_sibling();
    while (c && !isElement(c)) c = c->next_sibling();
    return c;
}

// Later text is not joined on: "a<!-- x -->b" yields "a".
const char* elementText(const XmlElement* element) {
    if (!element) return "";
    for (XmlElement* c = element->first_node(); c; c = c->next_sibling())
        if (c->type() == rapidxml::node_data || c->type() == rapidxml::node_cdata) return c->value();
    return "";
}

bool isTextEmpty(const XmlElement* element) { return elementText(element)[0] == '\0'; }

}  // namespace VeskXml
