/*
 * Stores texts under keys ordered by their lowercased bytes, so "Content-Length" and
 * "content-length" reach the same entry in put, find and get.
 */
#include "telemetry/TextMap.h"

namespace {
unsigned char lowerAscii(char c) {
    // Unsigned, so bytes above 127 sort after ASCII whatever the signedness of char.
    unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}
}  // namespace

bool TextMap::CaseInsensitiveLess::operator()(const std::string& a, const std::string& b) const {
    size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = lowerAscii(a[i]), y = lowerAscii(b[i]);
        if (x != y) return x < y;
    }
    // With an equal beginning the shorter key comes first: "Accept" before "Accept-Charset".
    return a.size() < b.size();
}

void TextMap::put(const std::string& key, const std::string& value) {
    if (value.empty()) {
        map_.erase(key);
        return;
    }
    // Replace the value and keep the key's first spelling.
    map_[key] = value;
}

const std::string* TextMap::find(const std::string& key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
}

std::string TextMap::get(const std::string& key) const {
    const std::string* value = find(key);
    return value ? *value : std::string();
}
