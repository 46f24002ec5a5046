/*
 * Builds bitmap fonts from XML descriptions and answers glyph lookups and scaled metrics. Each
 * constructor puts the font on the process-wide list before it parses, so a font whose description
 * fails can still be found by name. Pictures, widths and offsets sit in parallel arrays under one
 * glyph index, and small buckets of characters lead to that index. The lock guards the list alone,
 * not the fonts on it, so a found font must be kept alive by its owner.
 */
#include "text/GfxFont.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <rapidxml/rapidxml.hpp>
#include <vector>

#include "graphics/Image.h"
#include "platform/Log.h"
#include "resources/ResourceManager.h"

namespace {

// Fonts live until the process ends, so the list outlives static
// destruction: it is never freed.
std::mutex& fontListLock() {
    // Created on first use, so a font built during static initialisation finds it ready.
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::vector<GfxFont*>& fontList() {
    static std::vector<GfxFont*>* fonts = new std::vector<GfxFont*>;
    return *fonts;
}

// Integer attribute: hexadecimal when the text contains an 'x' (a "0x"
// prefix is allowed), decimal otherwise; the default when absent.
int intAttribute(const rapidxml::xml_node<>* node, const char* name, int fallback) {
    const rapidxml::xml_attribute<>* attribute = node->first_attribute(name);
    if (!attribute) return fallback;
    const char* value = attribute->value();
    long parsed = std::strchr(value, 'x') ? std::strtol(value, nullptr, 16) : std::strtol(value, nullptr, 10);
    // long can be wider than int, so the value is clamped before the cast. "0x1F" gives 31, "12"
    // gives 12, and text without digits gives 0.
    return static_cast<int>(std::clamp<long>(parsed, INT_MIN, INT_MAX));
}

// The low four bits choose the bucket: 'A' (65) and 'Q' (81) both land in bucket 1. The mask works
// only while kBuckets is a power of two.
int bucketOf(int8_t ch) { return static_cast<uint8_t>(ch) & (GfxFont::kBuckets - 1); }

}  // namespace

GfxFont::GfxFont(const String& name, int letterSpacing, int lineSpacing) : name_(name), letterSpacing_(letterSpacing) {
    registerFont();
    // This value stays when the description fails; otherwise loadDescription() replaces it with
    // the height plus the spacing.
    lineHeight_ = lineSpacing;
    String path(std::string("initStart/") + name.str() + "_font.xml");
    char* text = ResourceManager::getInstance(0)->readBuffer(path);
    if (!text || !loadDescription(text, lineSpacing))
        logWarning("text", "Bitmap font \"%s\": description %s missing or broken; the font has no glyphs", name.c_str(),
                   path.c_str());
    // The buffer belongs to this constructor and is freed on failure too. That is possible because
    // loadDescription() copies everything it keeps.
    delete[] text;
}

GfxFont::GfxFont(const String& name, int letterSpacing, int lineSpacing, const char* description)
    : name_(name), letterSpacing_(letterSpacing) {
    registerFont();
    lineHeight_ = lineSpacing;
    bool ok = false;
    if (description) {
        // The parser writes into its input, so it gets a private copy, including the terminating
        // zero.
        std::vector<char> text(description, description + std::strlen(description) + 1);
        ok = loadDescription(text.data(), lineSpacing);
    }
    if (!ok)
        logWarning("text", "Bitmap font \"%s\": description missing or broken; the font has no glyphs", name.c_str());
}

GfxFont::~GfxFont() {
    std::lock_guard<std::mutex> lock(fontListLock());
    auto& fonts = fontList();
    fonts.erase(std::remove(fonts.begin(), fonts.end(), this), fonts.end());
}

void GfxFont::registerFont() {
    std::lock_guard<std::mutex> lock(fontListLock());
    fontList().push_back(this);
}

GfxFont* GfxFont::findFont(const String& name) {
    std::lock_guard<std::mutex> lock(fontListLock());
    const auto& fonts = fontList();
    for (auto it = fonts.rbegin(); it != fonts.rend(); ++it)
        if (strcasecmp((*it)->name_.c_str(), name.c_str()) == 0) return *it;
    return nullptr;
}

// The document's names and values point into the text, so the text must outlive the document.
bool GfxFont::loadDescription(char* text, int lineSpacing) {
    rapidxml::xml_document<> document;
    try {
        document.parse<0>(text);
    } catch (const rapidxml::parse_error&) {
        return false;
    }
    const rapidxml::xml_node<>* root = document.first_node();
    if (!root) return false;
    while (root && root->type() != rapidxml::node_element) root = root->next_sibling();
    if (!root) return false;

    // Glyph advances are a byte each; a line height or space width past a
    // few thousand pixels is damage, and would overflow the text layout's
    // positions. Such values are clamped.
    int height = intAttribute(root, "height", 0);
    int width = intAttribute(root, "width", 0);
    if (height < -kMaxMetric || height > kMaxMetric || width < -kMaxMetric || width > kMaxMetric) {
        logWarning("text", "Bitmap font \"%s\": size %i x %i out of range; clamped to %i", name_.c_str(), width, height,
                   kMaxMetric);
        height = std::clamp(height, -kMaxMetric, kMaxMetric);
        width = std::clamp(width, -kMaxMetric, kMaxMetric);
    }
    // The spacing is added after the clamp, so only the description's own height is limited.
    // Height 20 with spacing 4 gives 24.
    lineHeight_ = height + lineSpacing;
    // A width of 9 gives 4, and -3 gives -2.
    spaceWidth_ = width >> 1;  // rounds towards minus infinity

    const rapidxml::xml_attribute<>* charsAttribute = root->first_attribute("chars");
    std::string chars = charsAttribute ? std::string(charsAttribute->value(), charsAttribute->value_size()) : "";

    int counts[kBuckets] = {};
    // Counting first lets each bucket reserve its room before the glyph loop fills it.
    for (char c : chars) ++counts[bucketOf(static_cast<int8_t>(c))];
    for (int b = 0; b < kBuckets; ++b) charIndex_[b].reserve(counts[b] * 2);

    // Counts elements only, so other nodes between glyphs do not shift the pairing: the n-th
    // element belongs to the n-th character of chars. Characters left over get no entry and count
    // as having no glyph.
    int index = 0;
    for (const rapidxml::xml_node<>* glyph = root->first_node(); glyph; glyph = glyph->next_sibling()) {
        if (glyph->type() != rapidxml::node_element) continue;
        if (index >= static_cast<int>(chars.size())) {
            logWarning("text", "Bitmap font \"%s\": more glyphs than characters; extra glyphs ignored", name_.c_str());
            break;
        }
        int8_t ch = static_cast<int8_t>(chars[static_cast<size_t>(index)]);
        char pictureName[300];
        std::snprintf(pictureName, sizeof pictureName, "%s%i.png", name_.c_str(), index);
        // The three arrays and the bucket entry must grow together, since one index is used for
        // all of them.
        glyphWidths_.add(static_cast<int8_t>(intAttribute(glyph, "width", 0)));
        glyphYOffsets_.add(static_cast<int8_t>(intAttribute(glyph, "y", 0)));
        glyphImages_.add(ImageCache::get(String(pictureName), true));
        charIndex_[bucketOf(ch)].add(CharEntry{ch, index});
        ++index;
    }
    return true;
}

int GfxFont::glyphIndex(char ch) const {
    int8_t code = static_cast<int8_t>(ch);
    const Array<CharEntry>& bucket = charIndex_[bucketOf(code)];
    // Entries were added in glyph order, so searching from the end meets the later duplicate
    // first.
    for (int i = bucket.size() - 1; i >= 0; --i)
        if (bucket[i].ch == code) return bucket[i].index;
    return -1;
}

int GfxFont::charWidth(char ch) const {
    // A space is answered before the lookup, so a glyph listed for ' ' has no say in its width.
    // The scaled value is cut towards zero.
    if (ch == ' ') return static_cast<int>(static_cast<float>(spaceWidth_) * scaleX_);
    int index = glyphIndex(ch);
    // The -1 of a character without glyph must not reach the array.
    if (index < 0) return 0;
    return static_cast<int>(static_cast<float>(glyphWidths_[index]) * scaleX_);
}

Image* GfxFont::glyphImage(int index) const {
    // The range check lets callers pass the result of glyphIndex() straight in, -1 included.
    if (index < 0 || index >= glyphImages_.size()) return nullptr;
    return glyphImages_[index];
}

int GfxFont::glyphYOffset(int index) const {
    if (index < 0 || index >= glyphYOffsets_.size()) return 0;
    return glyphYOffsets_[index];
}

int GfxFont::scaledLineHeight() const { return static_cast<int>(static_cast<float>(lineHeight_) * scaleY_); }
