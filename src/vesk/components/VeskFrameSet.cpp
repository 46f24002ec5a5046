#include "vesk/components/VeskFrameSet.h"

#include <strings.h>

#include <string>

#include "vesk/VeskEngine.h"
#include "vesk/components/VeskMovie.h"
#include "vesk/components/VeskMovieFrame.h"

int veskFrameSetModeOf(const char* text) {
    if (!text) return VeskFrameSetLoop;
    static const struct {
        const char* name;
        int mode;
    } modes[] = {{"FORWARDHOLD", VeskFrameSetForwardHold},
                 {"FORWARDREMOVE", VeskFrameSetForwardRemove},
                 {"LOOP", VeskFrameSetLoop},
                 {"PINGPONG", VeskFrameSetPingPong}};
    for (const auto& m : modes)
        if (strcasecmp(text, m.name) == 0) return m.mode;
    return VeskFrameSetLoop;
}

namespace {

// The script chunk that calls function(id): the id is written as a quoted
// Lua string so that quotes, backslashes or line breaks in an id cannot end
// the literal early and change what the chunk does.
std::string finishCall(const String& function, const String& id) {
    std::string chunk = function.str();
    chunk += "(\"";
    for (const char c : id.str()) {
        switch (c) {
        case '"': chunk += "\\\""; break;
        case '\\': chunk += "\\\\"; break;
        case '\n': chunk += "\\n"; break;
        case '\r': chunk += "\\r"; break;
        case '\0': chunk += "\\0"; break;
        default: chunk += c;
        }
    }
    chunk += "\")";
    return chunk;
}

}  // namespace

void VeskMovieFrameSet::load(XmlElement* e, int depth) {
    VeskComponent::load(e, depth);
    interval_ = VeskXml::floatValue(e, "interval", 0.1f);
    mode_ = veskFrameSetModeOf(VeskXml::text(e, "mode"));
    if (mode_ == VeskFrameSetLoop || mode_ == VeskFrameSetPingPong) loopCount_ = VeskXml::intValue(e, "loopcount", 0);
    actionOnFinish_ = String(VeskXml::text(e, "actiononfinish", ""));
    framesetOnFinish_ = String(VeskXml::text(e, "framesetOnFinish", ""));
    finishLuaFunction_ = String(VeskXml::text(e, "finishLuaFunction", ""));
    createChildren(e, depth);
    readCommonAttributes(e, depth);
    frameIndex_ = 0;
    currentFrame_ = childAt(0);
    timer_ = 0;
    movie_ = dynamic_cast<VeskMovie*>(parent_);
}

VeskObject* VeskMovieFrameSet::clone() {
    auto* copy = new VeskMovieFrameSet();
    copy->interval_ = interval_;
    copy->mode_ = mode_;
    copy->loopCount_ = loopCount_;
    copy->actionOnFinish_ = actionOnFinish_;
    return copy;
}

VeskMovieFrame* VeskMovieFrameSet::currentFrame() const {
    // The frame may have been moved to another parent by a script since it
    // was chosen; only a frame still among the children is used.
    if (!currentFrame_ || indexOfChild(currentFrame_) < 0) return nullptr;
    return dynamic_cast<VeskMovieFrame*>(currentFrame_);
}

void VeskMovieFrameSet::paint(Graphics& g) {
    if (currentFrame_ && indexOfChild(currentFrame_) >= 0) currentFrame_->paintTree(g);
}

void VeskMovieFrameSet::reset() {
    setVisible(true);
    frameIndex_ = 0;
    currentFrame_ = childAt(0);
    timer_ = 0;
    loopsLeft_ = loopCount_;
    forward_ = true;
}

void VeskMovieFrameSet::start() {
    playing_ = true;
    forward_ = true;
}

float VeskMovieFrameSet::frameInterval(VeskComponent* frame) const {
    auto* f = dynamic_cast<VeskMovieFrame*>(frame);
    return f ? f->interval() : 0.0f;
}

void VeskMovieFrameSet::update(float seconds) {
    if (!playing_) return;
    const int frames = childCount();
    // Without frames there is nothing to step through.
    if (frames <= 0) return;
    VeskComponent* leaving = currentFrame_ && indexOfChild(currentFrame_) >= 0 ? currentFrame_ : nullptr;

    timer_ += seconds;
    const float fi = frameInterval(leaving);
    const bool ends = (fi > 0 && timer_ > fi) || (fi == 0 && timer_ > interval_);
    if (!ends) return;
    timer_ = 0;

    bool passComplete;
    if (mode_ == VeskFrameSetPingPong && forward_) {
        ++frameIndex_;
        passComplete = frameIndex_ >= frames - 1;
    } else if (mode_ == VeskFrameSetPingPong) {
        --frameIndex_;
        // At or below the first frame: with a single frame the backward step
        // lands below it, and the turn must still happen there.
        passComplete = frameIndex_ <= 0;
    } else {
        ++frameIndex_;
        passComplete = frameIndex_ >= frames;
    }

    if (passComplete) {
        switch (mode_) {
        case VeskFrameSetForwardHold:
        case VeskFrameSetForwardRemove:
            playing_ = false;
            frameIndex_ = frames - 1;
            if (mode_ == VeskFrameSetForwardRemove) setVisible(false);
            break;
        default:
            if (loopsLeft_ > 0 && --loopsLeft_ == 0) {
                playing_ = false;
                frameIndex_ = frames - 1;
            }
            if (playing_) {
                if (mode_ == VeskFrameSetLoop) {
                    frameIndex_ = 0;
                } else {
                    forward_ = !forward_;
                    frameIndex_ = forward_ ? 0 : frames - 1;
                }
            }
            break;
        }
    }

    VeskEngine* engine = VeskEngine::instance();
    VeskListener* listener = engine ? engine->listener() : nullptr;
    if (auto* frame = dynamic_cast<VeskMovieFrame*>(leaving)) {
        // The listener may run scripts that change the frame: take a copy.
        const String action = frame->action();
        if (listener && !action.isEmpty()) listener->action(action, 0);
    }

    if (playing_) {
        currentFrame_ = childAt(frameIndex_);
        return;
    }
    finished();
}

void VeskMovieFrameSet::finished() {
    // Copies: the steps below run game code and scripts that may change
    // this frame set.
    const String action = actionOnFinish_;
    const String next = framesetOnFinish_;
    const String function = finishLuaFunction_;
    const String ownId = id_;
    VeskMovie* movie = movie_;
    VeskEngine* engine = VeskEngine::instance();
    if (!action.isEmpty() && engine && engine->listener()) engine->listener()->action(action, 0);
    if (!next.isEmpty() && movie) movie->playFrameSet(next);
    if (!function.isEmpty() && engine) engine->runScript(finishCall(function, ownId).c_str());
}
