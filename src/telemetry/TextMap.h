#pragma once

#include <map>
#include <string>

// Text-to-text map whose keys compare without regard to ASCII case, kept in
// that order, one value per key. Putting an empty value removes the key.
class TextMap {
public:
    struct CaseInsensitiveLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using Map = std::map<std::string, std::string, CaseInsensitiveLess>;

    void put(const std::string& key, const std::string& value);
    // The value, or null when the key is absent.
    const std::string* find(const std::string& key) const;
    // The value, or an empty text when the key is absent.
    std::string get(const std::string& key) const;
    void clear() { map_.clear(); }
    int count() const { return static_cast<int>(map_.size()); }
    Map::const_iterator begin() const { return map_.begin(); }
    Map::const_iterator end() const { return map_.end(); }

private:
    Map map_;
};
