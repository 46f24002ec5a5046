/*
 * The text operations behind String. Changes to the text drop the cached hash, searches give a
 * position or -1, and the file-name pieces are cut out with those searches. Positions and lengths
 * count bytes, not characters.
 */
#include "core/String.h"

String& String::operator=(const String& other) {
    if (this != &other) assign(other);
    return *this;
}

void String::assign(const String& other) {
    text_ = other.text_;
    invalidate();
}

void String::append(const String& other) {
    text_ += other.text_;
    invalidate();
}

bool String::startsWith(const String& prefix) const {
    return text_.size() >= prefix.text_.size() && text_.compare(0, prefix.text_.size(), prefix.text_) == 0;
}

bool String::endsWith(const String& suffix) const {
    if (suffix.text_.size() > text_.size()) return false;
    return text_.compare(text_.size() - suffix.text_.size(), suffix.text_.size(), suffix.text_) == 0;
}

int String::indexOf(const String& needle, int from) const {
    if (from < 0) from = 0;
    // A start equal to the length is still allowed, so an empty needle is found there.
    if (static_cast<size_t>(from) > text_.size()) return -1;
    size_t pos = text_.find(needle.text_, static_cast<size_t>(from));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int String::lastIndexOf(const String& needle) const {
    size_t pos = text_.rfind(needle.text_);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

String String::substring(int start, int count) const {
    const int size = length();
    if (start < 0) start = 0;
    if (start >= size) return String();
    // Subtracting avoids an overflow in start + count. With size 10 and start 7, a count of 5 or
    // -1 becomes 3.
    if (count < 0 || count > size - start) count = size - start;
    return String(text_.substr(static_cast<size_t>(start), static_cast<size_t>(count)));
}

int String::hashOf(std::string_view text) {
    // h = c + h * 65599 with 32-bit wrap-around.
    uint32_t h = 0;
    // The shifts are the multiplication, 65536 + 64 - 1 = 65599: "ab" gives 97 * 65599 + 98 =
    // 6363201. Unsigned bytes keep values above 127 from being subtracted.
    for (unsigned char c : text) h = c + (h << 6) + (h << 16) - h;
    return static_cast<int>(h);
}

int String::hash() {
    if (!valid_) {
        hash_ = hashOf(text_);
        validate();
    }
    return hash_;
}

String String::baseName() const {
    const int a = lastIndexOf("\\") + 1;
    const int d = lastIndexOf(".");
    // "a\b.png" has a = 2 and d = 3 and gives "b". Without a backslash a is 0 and the whole text
    // comes back, extension included.
    if (a > 0 && a < d) return substring(a, d - a);
    return *this;
}

String String::extension() const {
    const int d = lastIndexOf(".");
    // The dot stays in the result, and one at position 0 does not count: ".svn" has no extension.
    if (d > 0) return substring(d);
    return String();
}

String String::directory() const {
    const int s = lastIndexOf("\\");
    if (s >= 0) return substring(0, s + 1);
    return String();
}
