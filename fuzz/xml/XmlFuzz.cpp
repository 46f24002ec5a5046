#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "xml/XMLNode.h"

namespace {

// Touches everything a caller can reach so that a broken tree shows up.
void walk(const XMLNode& node, int depthLeft) {
    if (depthLeft == 0) return;
    for (int i = 0; i < node.attributeCount(); ++i) {
        const XMLAttribute* a = node.attributeAt(i);
        node.readIntAttribute(a->name.c_str(), 0);
        node.readBoolAttribute(a->name.c_str(), false);
        node.readFloatAttribute(a->name.c_str(), 0.0f);
        char* s = node.readStringAttribute(a->name.c_str(), nullptr);
        free(s);
    }
    for (int i = 0; i < node.textCount(); ++i) (void)strlen(node.textAt(i));
    for (int i = 0; i < node.clearCount(); ++i) (void)node.clearAt(i)->value.size();
    char* name = node.tagName();
    free(name);
    for (int i = 0; i < node.childCount(); ++i) walk(node.childAt(i), depthLeft - 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader takes zero-terminated text; an exact-size copy lets the
    // sanitizer see any read past the terminator.
    std::vector<char> text(data, data + size);
    text.push_back(0);
    XMLResults results;
    XMLNode root = XMLNode::parseString(text.data(), nullptr, &results);
    if (results.error >= 3 && !root.isEmpty()) abort();
    walk(root, 64);
    XMLNode styles = XMLNode::parseString(text.data(), "StyleTags", &results);
    walk(styles, 64);
    XMLNode::errorText(results.error);
    return 0;
}
