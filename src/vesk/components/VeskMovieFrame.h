#pragma once

#include "vesk/VeskComponent.h"

// One frame of a frame set: the pictures (normally one IMAGE child) shown
// while the frame is current, how long it shows and the action passed to the
// game when it is left.
class VeskMovieFrame : public VeskComponent {
public:
    VeskMovieFrame() : VeskComponent(VeskTypeFrame) {}

    void load(XmlElement* element, int depth) override;

    // Seconds this frame shows: 0 uses the frame set's interval, a negative
    // value holds the frame for good.
    float interval() const { return interval_; }
    void setInterval(float seconds) { interval_ = seconds; }
    // The action run when the frame is left; empty for none.
    const String& action() const { return action_; }

private:
    float interval_ = 0;
    String action_;
};
