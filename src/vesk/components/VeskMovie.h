#pragma once

#include "vesk/VeskComponent.h"

class VeskMovieFrameSet;

// A frame-by-frame animation: several named frame sets of which one, the
// current one, is painted and updated.
class VeskMovie : public VeskComponent {
public:
    VeskMovie() : VeskComponent(VeskTypeMovie) {}

    void load(XmlElement* element, int depth) override;
    // A still movie with default values: no id, no frame sets.
    VeskObject* clone() override;
    void paint(Graphics& g) override;
    void update(float seconds) override;

    // Sets the visible state, chooses the initial frame set (the first one
    // when none is named; unchanged when the name matches none) and rewinds it.
    void reset(bool visible);
    // Rewinds the initial frame set and plays it.
    void play();
    // Rewinds and plays the frame set with that id (any case); the current
    // one when no frame set has that id.
    void playFrameSet(const String& id);

    bool isPlaying() const { return playing_; }
    // The frame set drawn and updated, or null when the movie has none.
    VeskMovieFrameSet* currentFrameSet() const;
    const String& initialFrameSet() const { return initialFrameSet_; }

private:
    VeskMovieFrameSet* childFrameSet(const String& id) const;
    VeskMovieFrameSet* firstFrameSet() const;

    bool playing_ = false;
    VeskMovieFrameSet* currentFrameSet_ = nullptr;  // a child; checked before use
    String initialFrameSet_;
};
