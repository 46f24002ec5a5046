#pragma once

#include "vesk/VeskComponent.h"

class VeskMovie;
class VeskMovieFrame;

// How a frame set steps through its frames.
enum VeskFrameSetMode : int {
    VeskFrameSetForwardHold = 0,    // one pass, the last frame stays shown
    VeskFrameSetForwardRemove = 1,  // one pass, then the frame set hides
    VeskFrameSetLoop = 2,           // 0, 1, 2, 0, 1, 2, ...
    VeskFrameSetPingPong = 3,       // 0, 1, 2, 1, 0, 1, ...
};

// The mode a "mode" text names (any case); LOOP for a missing or unknown text.
int veskFrameSetModeOf(const char* text);

// A named sequence of frames inside a movie. Only the current frame is
// painted; update steps the frames on a timer and, when the frame set stops,
// passes its finish action to the game, hands over to another frame set of
// the movie and calls its finish script function.
class VeskMovieFrameSet : public VeskComponent {
public:
    VeskMovieFrameSet() : VeskComponent(VeskTypeFrameSet) {}

    void load(XmlElement* element, int depth) override;
    // A frame set with this one's interval, mode, loop count and finish
    // action, stopped and without frames.
    VeskObject* clone() override;
    void paint(Graphics& g) override;
    void update(float seconds) override;

    // Visible again, rewound to the first frame with the loop count renewed;
    // the playing flag is left alone.
    void reset();
    // Plays forwards from where it stands.
    void start();

    float interval() const { return interval_; }
    void setInterval(float seconds) { interval_ = seconds; }
    float timer() const { return timer_; }
    int mode() const { return mode_; }
    int loopCount() const { return loopCount_; }
    int loopsLeft() const { return loopsLeft_; }
    bool isPlaying() const { return playing_; }
    bool isForward() const { return forward_; }
    int frameIndex() const { return frameIndex_; }
    // The frame drawn now, or null for a frame set without frames.
    VeskMovieFrame* currentFrame() const;
    VeskMovie* movie() const { return movie_; }
    const String& actionOnFinish() const { return actionOnFinish_; }
    const String& framesetOnFinish() const { return framesetOnFinish_; }
    const String& finishLuaFunction() const { return finishLuaFunction_; }

private:
    // The frame's own interval, or 0 when the child is not a frame.
    float frameInterval(VeskComponent* frame) const;
    // The finish steps, in order: finish action, hand-over, script function.
    void finished();

    float interval_ = 0.1f;
    float timer_ = 0;
    int mode_ = VeskFrameSetLoop;
    int loopCount_ = 0;
    int loopsLeft_ = 0;
    bool playing_ = false;
    bool forward_ = true;
    VeskComponent* currentFrame_ = nullptr;  // a child; checked before use
    int frameIndex_ = 0;
    String actionOnFinish_;
    VeskMovie* movie_ = nullptr;
    String framesetOnFinish_;
    String finishLuaFunction_;
};
