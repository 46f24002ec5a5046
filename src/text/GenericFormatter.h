#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/String.h"
#include "text/FontSettingsStore.h"
#include "xml/XMLNode.h"

// A piece of text with the settings it is drawn in.
struct TextSegment {
    std::string text;
    FontSettingsStore settings;
};

// Cuts a text into segments, each with the font settings that apply to it.
class StringFormatter {
public:
    virtual ~StringFormatter() = default;
    virtual void setText(const String& text) = 0;
    virtual TextSegment nextSegment() = 0;
    virtual bool hasMore() const = 0;
    virtual void rewind() = 0;
};

// Formatter for texts with inline style tags: a piece between "<name>" and
// "</name>" takes the settings of the style called name. Styles come from the
// styles file; unbalanced tags are reported inside the output text.
class GenericFormatter : public StringFormatter {
public:
    explicit GenericFormatter(const FontSettingsStore& root);

    // Reads the named styles file through the text resource reader. A
    // missing or unreadable file leaves the built-in defaults.
    bool loadStyles(const String& fileName);
    // Same, from text already in memory; false when it holds no style list.
    // The reader's result goes to results when given.
    bool loadStylesFromText(const char* text, XMLResults* results = nullptr);

    void setText(const String& text) override;
    TextSegment nextSegment() override;
    bool hasMore() const override { return hasMore_; }
    void rewind() override;

    // Replaces the root style with the owner's current settings, unless the
    // styles file set its own "ROOT_DEFAULT".
    void setRoot(const FontSettingsStore& root);

    int styleCount() const { return static_cast<int>(styles_.size()); }
    const FontSettingsStore* findStyle(const String& name) const;
    const FontSettingsStore& errorStyle() const { return errorStyle_; }
    const FontSettingsStore& rootDefault() const { return rootDefault_; }
    const FontSettingsStore& root() const { return stack_.front(); }

private:
    bool hasMore_ = false;
    std::string text_;
    std::vector<std::pair<std::string, FontSettingsStore>> styles_;
    std::vector<FontSettingsStore> stack_;
    FontSettingsStore errorStyle_;
    FontSettingsStore rootDefault_;
    size_t position_ = 0;
    bool rootFromFile_ = false;
};
