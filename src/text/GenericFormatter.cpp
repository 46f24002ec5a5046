/*
 * Reads named font settings from a styles file and uses them to cut tagged text into segments.
 * Loading appends to the style list and may replace the bottom entry of the stack, the root, which
 * stays there for the formatter's whole life. Setting a text rewinds to its start; from then on
 * each call for a segment consumes the text up to the nearest known tag and pushes or pops one
 * style. Callers go on until hasMore() is false.
 */
#include "text/GenericFormatter.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/Log.h"
#include "text/TextResources.h"
#include "xml/XMLNode.h"

namespace {

// The null test comes first because strcasecmp needs two real strings. Case is ignored here,
// unlike in the tags inside a text.
bool nameIs(const XMLNode& node, const char* name) { return node.name() && strcasecmp(node.name(), name) == 0; }

String readString(const XMLNode& node, const char* attribute, const String& fallback) {
    const char* value = node.attributeValue(attribute);
    return value ? String(value) : fallback;
}

// Every label reads the styles file, so each problem in it is logged once:
// true the first time a key is seen.
bool firstWarningFor(const std::string& key) {
    // One set serves every formatter in the process, hence the lock. Callers start their keys with
    // "style " or "file ", which keeps the two kinds apart.
    static std::mutex lock;
    static std::set<std::string> warned;
    std::lock_guard<std::mutex> guard(lock);
    return warned.insert(key).second;
}

// A number of a STYLE element, kept to what the rasteriser can draw: a size
// of 1e60 or a skew of infinity turns every outline point into NaN or into a
// coordinate no integer holds. A value that is not a number takes the
// fallback; one outside the range (infinity too) is held at its end. Either
// is logged once per style and attribute.
float readStyleNumber(const XMLNode& node, const String& style, const char* attribute, float fallback, float lowest,
                      float highest) {
    const float value = node.readFloatAttribute(attribute, fallback);
    float kept = value;
    // NaN needs its own branch: std::clamp compares, every comparison with NaN is false, and the
    // NaN would come back unchanged.
    if (std::isnan(value))
        kept = fallback;
    else
        kept = std::clamp(value, lowest, highest);
    // NaN differs from everything, so this one test catches both cases. A size of 3000 is kept as
    // 2048 and logged; a size of 20 passes silently.
    if (kept != value) {
        if (firstWarningFor("style " + style.str() + "/" + attribute))
            logWarning("text", "Text style %s: %s %g is out of range (%g to %g); %g is used", style.c_str(),
                       attribute, static_cast<double>(value), static_cast<double>(lowest),
                       static_cast<double>(highest), static_cast<double>(kept));
    }
    return kept;
}

// Limits of a style's numbers: glyphs up to 2048 pixels, shears up to four
// times the height, offsets within a label picture's largest size.
constexpr float kLargestGlyph = 2048.0f, kLargestSkew = 4.0f, kLargestOffset = 8192.0f, kLargestWeight = 4.0f;

// A STYLE element; every default comes from the current defaults record.
FontSettingsStore readStyle(const XMLNode& node, const FontSettingsStore& defaults) {
    FontSettingsStore s;
    // The name is read first because the number warnings below quote it.
    s.name = readString(node, "name", String("none"));
    s.typeface = readString(node, "typeface", defaults.typeface);
    s.italic = node.readBoolAttribute("italic", defaults.italic);
    s.weight = readStyleNumber(node, s.name, "weight", defaults.weight, -kLargestWeight, kLargestWeight);
    s.hinting = node.readBoolAttribute("hinting", defaults.hinting);
    s.kerning = node.readBoolAttribute("kerning", defaults.kerning);
    s.skewX = readStyleNumber(node, s.name, "skewX", 0.0f, -kLargestSkew, kLargestSkew);
    s.skewY = readStyleNumber(node, s.name, "skewY", 0.0f, -kLargestSkew, kLargestSkew);
    s.offX = readStyleNumber(node, s.name, "offX", defaults.offX, -kLargestOffset, kLargestOffset);
    s.offY = readStyleNumber(node, s.name, "offY", defaults.offY, -kLargestOffset, kLargestOffset);
    // The colour is packed as 0xRRGGBB: 0x336699 gives red 51/255 = 0.2, green 0.4 and blue 0.6.
    // Bits above the red byte are ignored, since opacity has its own attribute. Without the
    // attribute the style is black, whatever the defaults record holds.
    const int colour = node.readIntAttribute("colour", 0);
    s.red = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    s.green = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    s.blue = static_cast<float>(colour & 0xFF) / 255.0f;
    s.alpha = readStyleNumber(node, s.name, "alpha", defaults.alpha, 0.0f, 1.0f);
    // The size only serves as fallback for the height. A style with size 12 and neither height nor
    // width gets height 12 and width 0, which stands for "same as height".
    const float size = readStyleNumber(node, s.name, "size", 8.0f, 0.0f, kLargestGlyph);
    s.height = readStyleNumber(node, s.name, "height", size, 0.0f, kLargestGlyph);
    s.width = readStyleNumber(node, s.name, "width", 0.0f, 0.0f, kLargestGlyph);
    return s;
}

// The result is never 0, because nextSegment() takes a non-zero alignment as the mark of a
// paragraph entry. A missing or unknown word becomes 1, keep.
int paragraphCode(const char* align) {
    if (!align) return 1;
    if (strcmp(align, "centre") == 0) return 4;
    if (strcmp(align, "left") == 0) return 3;
    if (strcmp(align, "right") == 0) return 2;
    return 1;
}

// Every label reads the styles file; a broken one is reported once per
// file name, not once per label.
void warnOnce(const String& fileName, const char* problem) {
    // The key is the file name alone, so a second, different problem in the same file is not
    // logged.
    if (!firstWarningFor("file " + fileName.str())) return;
    logWarning("text", "Text styles %s %s", fileName.c_str(), problem);
}

}  // namespace

GenericFormatter::GenericFormatter(const FontSettingsStore& root) {
    stack_.push_back(root);
    errorStyle_.width = 8.0f;
    errorStyle_.height = 8.0f;
    errorStyle_.red = 1.0f;
    errorStyle_.green = 0.0f;
    errorStyle_.blue = 0.0f;
    errorStyle_.alpha = 1.0f;
}

// The result only tells whether the file could be read: text that does not parse or holds no style
// list is logged and still returns true.
bool GenericFormatter::loadStyles(const String& fileName) {
    std::vector<uint8_t> bytes;
    if (!readTextResource(fileName, bytes) || bytes.empty()) {
        warnOnce(fileName, "is missing or empty; labels use the built-in style");
        return false;
    }
    // The parser takes a C string, so the raw bytes need a terminating zero.
    bytes.push_back(0);
    XMLResults results;
    const bool found = loadStylesFromText(reinterpret_cast<const char*>(bytes.data()), &results);
    if (results.error != eXMLErrorNone) {
        const std::string problem = std::string("does not parse (") + XMLNode::errorText(results.error) + " at line " +
                                    std::to_string(results.line) + ", column " + std::to_string(results.column) +
                                    (found ? "); the styles before it are used" : "); labels use the built-in style");
        warnOnce(fileName, problem.c_str());
    } else if (!found) {
        warnOnce(fileName, "holds no style list; labels use the built-in style");
    }
    return true;
}

bool GenericFormatter::loadStylesFromText(const char* text, XMLResults* results) {
    XMLNode root = XMLNode::parseString(text, nullptr, results);
    std::vector<XMLNode> lists;
    // The style lists sit under the root; a file whose root is the list
    // itself is read the same way.
    if (nameIs(root, "StyleTags")) lists.push_back(root);
    // Only direct children of the root are looked at; a list nested deeper is not found.
    for (int i = 0; i < root.childCount(); ++i)
        if (nameIs(root.childAt(i), "StyleTags")) lists.push_back(root.childAt(i));

    if (lists.empty()) return false;

    // This running record is shared by all lists of one call, so a DEFAULT affects only the
    // elements that follow it. Each call starts again from the built-in values.
    FontSettingsStore defaults;
    for (const XMLNode& list : lists) {
        for (int i = 0; i < list.childCount(); ++i) {
            const XMLNode element = list.childAt(i);
            if (nameIs(element, "STYLE")) {
                FontSettingsStore style = readStyle(element, defaults);
                // A base style must stand earlier in the file, as only styles already in the list
                // are found. It is copied at once, because the pointer into the list may dangle
                // after the next emplace_back.
                const String base = readString(element, "baseStyle", String("none"));
                if (base != String("none"))
                    if (const FontSettingsStore* known = findStyle(base))
                        style.parent = std::make_unique<FontSettingsStore>(*known);
                // ROOT_DEFAULT and DEFAULT never enter the style list, so they work neither as
                // tags nor as base styles. ROOT_DEFAULT also becomes the bottom of the stack, and
                // the flag keeps setRoot() from overwriting it.
                if (style.name == String("ROOT_DEFAULT")) {
                    defaults = style;
                    rootDefault_ = style;
                    stack_.front() = style;
                    rootFromFile_ = true;
                } else if (style.name == String("DEFAULT")) {
                    defaults = style;
                } else {
                    styles_.emplace_back(style.name.str(), style);
                }
            } else if (nameIs(element, "PARAGRAPH")) {
                // A paragraph entry is a copy of the defaults, but nextSegment() uses only its
                // alignment.
                FontSettingsStore paragraph = defaults;
                paragraph.name = readString(element, "name", String("none"));
                paragraph.paragraphAlign = paragraphCode(element.attributeValue("align"));
                styles_.emplace_back(paragraph.name.str(), paragraph);
            }
        }
    }
    return true;
}

// The first entry of a name wins, so a later duplicate has no effect. The pointer holds only until
// more styles are loaded.
const FontSettingsStore* GenericFormatter::findStyle(const String& name) const {
    for (const auto& entry : styles_)
        if (entry.first == name.str()) return &entry.second;
    return nullptr;
}

void GenericFormatter::setRoot(const FontSettingsStore& root) {
    if (!rootFromFile_) stack_.front() = root;
}

void GenericFormatter::setText(const String& text) {
    text_ = text.str();
    rewind();
}

// Cutting the stack to one entry drops the styles left open and keeps the root.
void GenericFormatter::rewind() {
    position_ = 0;
    stack_.resize(1);
    hasMore_ = !text_.empty();
}

// The text before a tag gets the settings in force before it; the tag itself acts from the next
// segment on. With a style "big", "a<big>b</big>c" gives "a" in the root style, "b" in big and "c"
// in the root style again. A text that starts with a tag gives an empty first segment.
TextSegment GenericFormatter::nextSegment() {
    TextSegment segment;
    if (position_ < text_.size()) {
        // This reference is good only until the stack changes, so the settings are copied out
        // before the push or pop below.
        const FontSettingsStore& top = stack_.back();
        size_t best = std::string::npos;
        size_t bestLength = 0;
        const FontSettingsStore* bestStyle = nullptr;
        bool bestIsClosing = false;
        // A text without any "</" is returned whole, so a lone "<big>" in it stays visible as
        // plain text.
        if (text_.find("</") != std::string::npos) {
            for (const auto& entry : styles_) {
                if (entry.first.empty()) continue;
                const std::string tag = "<" + entry.first + ">";
                const size_t at = text_.find(tag, position_);
                if (at != std::string::npos && at < best) {
                    best = at;
                    bestLength = tag.size();
                    bestStyle = &entry.second;
                }
            }
            // The search goes on with the same best position, so a closing tag wins only when it
            // stands before the nearest opening one.
            for (const auto& entry : styles_) {
                if (entry.first.empty()) continue;
                const std::string tag = "</" + entry.first + ">";
                const size_t at = text_.find(tag, position_);
                if (at != std::string::npos && at < best) {
                    best = at;
                    bestLength = tag.size();
                    bestStyle = &entry.second;
                    bestIsClosing = true;
                }
            }
        }
        if (bestStyle) {
            segment.text = text_.substr(position_, best - position_);
            segment.settings = top;
            FontSettingsStore style;
            // A paragraph tag changes nothing but the alignment of the current style. Any other
            // tag brings its own settings and, when opening, inherits the alignment around it.
            if (bestStyle->paragraphAlign != 0) {
                style = top;
                style.paragraphAlign = bestStyle->paragraphAlign;
            } else {
                style = *bestStyle;
                if (!bestIsClosing) style.paragraphAlign = top.paragraphAlign;
            }
            if (!bestIsClosing) {
                stack_.push_back(std::move(style));
            } else if (stack_.size() > 1 && stack_.back() == style) {
                // The bottom entry is never popped, so a stray closing tag cannot remove the root.
                stack_.pop_back();
            } else {
                // The mismatched tag is consumed and the stack stays as it was; the text before
                // the tag turns into the error style together with the marker.
                segment.text += " <!error!> ";
                segment.settings = errorStyle_;
            }
            position_ = best + bestLength;
        } else {
            segment.text = text_.substr(position_);
            segment.settings = top;
            position_ = text_.size();
        }
        // Styles still open at the end are reported by one more segment.
        hasMore_ = position_ < text_.size() || stack_.size() > 1;
        return segment;
    }
    // Here the text is used up. Open styles are listed innermost first: "red" inside "big" gives
    // "<!error! No end Tag (red big ) !>". With none open, the result is an empty segment in the
    // root style.
    segment.settings = stack_.back();
    if (stack_.size() > 1) {
        segment.text = "<!error! No end Tag (";
        while (stack_.size() > 1) {
            segment.text += stack_.back().name.str();
            segment.text += ' ';
            stack_.pop_back();
        }
        segment.text += ") !>";
        segment.settings = errorStyle_;
    }
    hasMore_ = false;
    return segment;
}
