#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Invalidatable.h"

// A byte string with a lazily computed, cached hash. Any change to the text
// invalidates the cache; the next hash() recomputes it.
class String : public Invalidatable {
public:
    String() = default;
    String(const char* text) : text_(text ? text : "") {}
    String(std::string text) : text_(std::move(text)) {}
    String(const char* data, size_t length) : text_(data, length) {}
    String(const String& other) : Invalidatable(), text_(other.text_) {}
    String& operator=(const String& other);

    void invalidate() override { valid_ = false; }
    void validate() override { valid_ = true; }
    bool isValid() const override { return valid_; }

    void assign(const String& other);
    void append(const String& other);
    int length() const { return static_cast<int>(text_.size()); }
    bool isEmpty() const { return text_.empty(); }
    const char* c_str() const { return text_.c_str(); }
    const std::string& str() const { return text_; }
    std::string_view view() const { return text_; }
    char charAt(int index) const { return text_[static_cast<size_t>(index)]; }

    bool equals(const String& other) const { return text_ == other.text_; }
    bool startsWith(const String& prefix) const;
    bool endsWith(const String& suffix) const;
    int indexOf(const String& needle, int from = 0) const;
    int lastIndexOf(const String& needle) const;
    // count == -1 means "to the end"; out-of-range parts are cut to the text.
    String substring(int start, int count = -1) const;

    int hash();
    // Hash of a text without caching, for probes that are not Strings.
    static int hashOf(std::string_view text);

    // File-name operations; the separator is the backslash.
    String baseName() const;
    String extension() const;
    String directory() const;

    bool operator==(const String& other) const { return equals(other); }
    bool operator!=(const String& other) const { return !equals(other); }
    bool operator<(const String& other) const { return text_ < other.text_; }

private:
    bool valid_ = false;
    std::string text_;
    int hash_ = 0;
};
