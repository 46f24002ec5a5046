#include "vesk/components/VeskMovie.h"

#include <strings.h>

#include "vesk/VeskControllable.h"
#include "vesk/components/VeskFrameSet.h"

void VeskMovie::load(XmlElement* e, int depth) {
    VeskComponent::load(e, depth);
    const bool alwaysPlay = VeskXml::boolValue(e, "alwaysPlay", false);
    initialFrameSet_ = String(VeskXml::text(e, "initialFrameSet", ""));
    createChildren(e, depth);
    readCommonAttributes(e, depth);
    if (alwaysPlay) {
        play();
    } else {
        reset(isVisible());
    }
}

VeskObject* VeskMovie::clone() { return new VeskMovie(); }

VeskMovieFrameSet* VeskMovie::currentFrameSet() const {
    // A script may have moved the frame set to another parent since it was
    // chosen; only a frame set still among the children is used.
    if (!currentFrameSet_ || indexOfChild(currentFrameSet_) < 0) return nullptr;
    return currentFrameSet_;
}

VeskMovieFrameSet* VeskMovie::childFrameSet(const String& id) const {
    for (int i = 0; i < childCount(); ++i) {
        auto* set = dynamic_cast<VeskMovieFrameSet*>(childAt(i));
        if (set && strcasecmp(set->id().c_str(), id.c_str()) == 0) return set;
    }
    return nullptr;
}

VeskMovieFrameSet* VeskMovie::firstFrameSet() const {
    for (int i = 0; i < childCount(); ++i)
        if (auto* set = dynamic_cast<VeskMovieFrameSet*>(childAt(i))) return set;
    return nullptr;
}

void VeskMovie::paint(Graphics& g) {
    if (VeskMovieFrameSet* set = currentFrameSet()) set->paintTree(g);
}

void VeskMovie::update(float seconds) {
    // The controllable pool advances this controllable as well, so a motion
    // attached to a movie runs at twice its speed; content is timed for that.
    if (controllable_) controllable_->update(seconds);
    if (!playing_) return;
    if (VeskMovieFrameSet* set = currentFrameSet()) set->update(seconds);
}

void VeskMovie::reset(bool visible) {
    setVisible(visible);
    if (!initialFrameSet_.isEmpty()) {
        if (VeskMovieFrameSet* named = childFrameSet(initialFrameSet_)) currentFrameSet_ = named;
    } else {
        currentFrameSet_ = firstFrameSet();
    }
    if (VeskMovieFrameSet* set = currentFrameSet()) set->reset();
}

void VeskMovie::play() {
    reset(isVisible());
    playing_ = true;
    if (VeskMovieFrameSet* set = currentFrameSet()) set->start();
}

void VeskMovie::playFrameSet(const String& id) {
    if (VeskMovieFrameSet* named = childFrameSet(id)) currentFrameSet_ = named;
    if (VeskMovieFrameSet* set = currentFrameSet()) {
        set->reset();
        set->start();
    }
    playing_ = true;
}
