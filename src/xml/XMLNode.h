#pragma once

#include <memory>
#include <string>
#include <vector>

// Result codes of the XML reader. 0..2 keep the parsed tree, everything from 3
// up is a failure that yields the empty node.
enum XMLError {
    eXMLErrorNone = 0,
    eXMLErrorMissingEndTag = 1,
    eXMLErrorNoXMLTagFound = 2,
    eXMLErrorEmpty = 3,
    eXMLErrorMissingTagName = 4,
    eXMLErrorMissingEndTagName = 5,
    eXMLErrorUnmatchedEndTag = 6,
    eXMLErrorUnmatchedEndClearTag = 7,
    eXMLErrorUnexpectedToken = 8,
    eXMLErrorNoElements = 9,
    eXMLErrorFileNotFound = 10,
    eXMLErrorFirstTagNotFound = 11,
    eXMLErrorUnknownCharacterEntity = 12,
    eXMLErrorCharacterCodeAbove255 = 13,
};

// What a parse reports: the code and, for a non-zero code, where the problem
// was found (line and column both count from 1).
struct XMLResults {
    int error = 0;
    int line = 0;
    int column = 0;
};

// An opaque section kept as it was written: comments, CDATA, DOCTYPE and the
// raw PRE / Script blocks.
struct XMLClear {
    const char* openTag = nullptr;
    std::string value;
    const char* closeTag = nullptr;
};

struct XMLAttribute {
    std::string name;
    std::string value;
    bool hasValue = false;
};

struct XMLNodeData;

// A handle to a node of a parsed document. Copies share the node data, which
// is freed with its subtree when the last handle goes. A handle without data
// is the empty node; every accessor on it answers "nothing".
class XMLNode {
public:
    XMLNode() = default;

    // Parses a whole zero-terminated text held in memory; a UTF-8 byte-order
    // mark at its start is skipped. When tag is given
    // and the top element has another name, the reader looks for an element
    // of that name below it (through declarations). results may be null.
    static XMLNode parseString(const char* text, const char* tag = nullptr, XMLResults* results = nullptr);
    static const char* errorText(int code);
    static XMLNode emptyNode() { return XMLNode(); }

    bool isEmpty() const { return !data_; }
    bool isDeclaration() const;
    // The node's name, or null for the unnamed top node and the empty node.
    const char* name() const;
    // A malloc'ed copy of the name for the caller to free(); an empty text
    // for nodes without a name.
    char* tagName() const;
    XMLNode parent() const;

    int childCount() const;
    XMLNode childAt(int index) const;
    int textCount() const;
    const char* textAt(int index) const;
    int clearCount() const;
    const XMLClear* clearAt(int index) const;
    int attributeCount() const;
    const XMLAttribute* attributeAt(int index) const;

    // Attribute names are compared without regard to case.
    bool hasAttribute(const char* name) const;
    // Null when absent or written without a value.
    const char* attributeValue(const char* name) const;
    // A malloc'ed copy of the value (caller frees), or the default pointer
    // itself when the attribute is absent or has no value.
    char* readStringAttribute(const char* name, char* defaultValue = nullptr) const;
    bool readBoolAttribute(const char* name, bool defaultValue = false) const;
    float readFloatAttribute(const char* name, float defaultValue = 0.0f) const;
    int readIntAttribute(const char* name, int defaultValue = 0) const;

    bool operator==(const XMLNode& other) const { return data_ == other.data_; }

private:
    explicit XMLNode(std::shared_ptr<XMLNodeData> data) : data_(std::move(data)) {}
    const XMLAttribute* findAttribute(const char* name) const;

    std::shared_ptr<XMLNodeData> data_;

    friend class XMLParser;
    friend struct XMLNodeData;
};

// Node data, shared by the handles. Items of the three kinds are kept in
// their own arrays; `order` records document order (index << 2 | kind with
// kind 0 child, 2 text, 3 clear).
struct XMLNodeData {
    XMLNodeData() = default;
    XMLNodeData(const XMLNodeData&) = delete;
    XMLNodeData& operator=(const XMLNodeData&) = delete;
    // Takes deep subtrees apart without recursion.
    ~XMLNodeData();

    std::string name;
    bool hasName = false;
    bool isDeclaration = false;
    std::weak_ptr<XMLNodeData> parent;
    std::vector<XMLNode> children;
    std::vector<std::string> texts;
    std::vector<XMLClear> clears;
    std::vector<XMLAttribute> attributes;
    std::vector<int> order;
};
