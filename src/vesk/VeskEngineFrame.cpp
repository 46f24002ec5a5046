// The per-frame update and painting, and the tooltip.

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "script/LuaVM.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"
#include "vesk/components/VeskText.h"
#include "vesk/components/VeskTextInput.h"

namespace {

// The longest frame the update steps through at once.
constexpr float kMaxFrameSeconds = 0.1f;
// The tooltip stands this far beside the cursor.
constexpr int kTooltipOffset = 30;
// Where the mouse coordinates are written while they are shown: the bottom
// left corner of the text.
constexpr float kCoordinatesX = 5, kCoordinatesY = 856;

}  // namespace

// The list holds plain pointers that it does not own: forgetObject takes a deleted component out,
// and loadScreenAndDependencies empties the list before each load.
void VeskEngine::addUpdatable(VeskComponent* c) {
    // Showing a screen again must not update its components twice a frame.
    if (std::find(updateList_.begin(), updateList_.end(), c) == updateList_.end()) updateList_.push_back(c);
}

// The order matters: the transition is stepped first and may request a screen, which is loaded
// before the script, the update event and the components run, so these already work on the new
// screen.
void VeskEngine::update(float seconds) {
    // A frame of 0.5 s counts as 0.1 s, so after a stall the game runs slow for a moment instead
    // of jumping ahead.
    const float dt = std::min(seconds, kMaxFrameSeconds);
    lastFrameTime_ = dt;
    bool skipRest = false;
    stepTransition(dt, skipRest);
    if (skipRest) return;
    if (ObjectPool* p = pools_.get(PoolKind::ScaleAnimate)) p->update(dt);
    if (ObjectPool* p = pools_.get(PoolKind::Particle)) p->update(dt);
    if (!pendingScreenId_.isEmpty()) {
        // The id is copied and cleared before the load, so a request made while loading is kept
        // for the next frame instead of being wiped.
        const String id = pendingScreenId_;
        pendingScreenId_ = String();
        loadScreenAndDependencies(id);
    }
    lua_->callFunction("update", "d", static_cast<double>(dt));
    if (root_) root_->fireEvent(VeskEventUpdate, root_, nullptr);
    if (ObjectPool* p = pools_.get(PoolKind::Controllable)) p->update(dt);
    // Going by index with the size read anew lets a component's update append to the list, which
    // could invalidate iterators.
    for (size_t i = 0; i < updateList_.size(); ++i) {
        VeskComponent* c = updateList_[i];
        VeskComponent* screen = c->screenOf();
        if (screen && screen->isVisible()) c->update(dt);
    }
    const float twoPi = 2 * static_cast<float>(M_PI);
    highlightPhase_ += 7 * dt;
    // One subtraction is enough, since a frame adds at most 7 * 0.1 = 0.7 to the phase.
    if (highlightPhase_ > twoPi) highlightPhase_ -= twoPi;
    // The sine plus one runs from 0 to 2, so the pulse swings between 0.25 and 1, about once every
    // 0.9 s.
    highlightPulse_ = 0.25f + 0.375f * (std::sin(highlightPhase_) + 1);
}

// Paints from back to front: the component tree, the capture rectangle, the tooltip, the dragged
// component, the cursor and the coordinates, with the white of a screen change over them all.
void VeskEngine::paint(Graphics& g, bool withCursor) {
    g.setAlpha(1);
    if (root_) root_->paintTree(g);
    if (captureMode_ && mouseHeld_) {
        // Taking minimum and maximum lets the drag go in any direction: pressed at (200,150) with
        // the cursor at (120,180), the rectangle starts at (120,150) and measures 80 by 30.
        const int left = std::min(captureX_, mouseX_), top = std::min(captureY_, mouseY_);
        const int w = std::max(captureX_, mouseX_) - left, h = std::max(captureY_, mouseY_) - top;
        g.setColour(0xFFFF00);
        g.setAlpha(0.2f);
        g.fillRect(static_cast<float>(left), static_cast<float>(top), w, h);
        g.setAlpha(1);
        g.drawRect(static_cast<float>(left), static_cast<float>(top), w, h);
    }
    if (!tooltipKey_.isEmpty()) {
        // Right of the cursor on the left half of the screen, left of it on
        // the right half.
        if (mouseX_ <= options_.width / 2) {
            tooltip_->setPosition(static_cast<float>(mouseX_ + kTooltipOffset), static_cast<float>(mouseY_));
            tooltip_->setHandle(veskHandleOf("CL"));
        } else {
            tooltip_->setPosition(static_cast<float>(mouseX_ - kTooltipOffset), static_cast<float>(mouseY_));
            tooltip_->setHandle(veskHandleOf("CR"));
        }
        tooltip_->paintTree(g);
    }
    if (dragged_) dragged_->paintTree(g);
    if (withCursor) {
        // Without a picture for the held button, the normal cursor stays.
        Image* cursor = mouseHeld_ && cursorDownImage_ ? cursorDownImage_ : cursorImage_;
        if (cursor)
            g.drawImage(cursor, static_cast<float>(mouseX_), static_cast<float>(mouseY_), cursorHandle_, 0xFFFFFF, 1);
    }
    if (showCoordinates_) {
        char text[32];
        snprintf(text, sizeof text, "%i,%i", mouseX_, mouseY_);
        g.setAlpha(1);
        g.setColour(0xFFFF00);
        g.drawText(String(text), kCoordinatesX, kCoordinatesY, AnchorBottom);
        g.setColour(0xFF0000);
        g.drawLine(0, static_cast<float>(mouseY_), static_cast<float>(options_.width), static_cast<float>(mouseY_));
        g.drawLine(static_cast<float>(mouseX_), 0, static_cast<float>(mouseX_), static_cast<float>(options_.height));
    }
    // While the old components are leaving, fade_ is still 0; it rises to 1 before the screens
    // switch.
    if (transitionState_ != TransitionIdle) {
        const float w = static_cast<float>(options_.width), h = static_cast<float>(options_.height);
        const float bl[2] = {0, h}, br[2] = {w, h}, tr[2] = {w, 0}, tl[2] = {0, 0};
        g.fillQuad(bl, br, tr, tl, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, nullptr, false, false, fade_);
    }
}

// ---- tooltip -----------------------------------------------------------------------------------

void VeskEngine::setTooltipText(const String& key) {
    tooltip_->setText(veskGameText(key));
    tooltipKey_ = key;
}

void VeskEngine::clearTooltip() { tooltip_->setText(String()); }

// Every text input is visited, so giving one the focus takes it from the others; a null component
// matches none and leaves all without focus.
void VeskEngine::focusTextInput(VeskComponent* component, int caret) {
    for (VeskObject* object : objectsOfType(VeskTypeTextInput))
        if (auto* input = dynamic_cast<VeskTextInputBitmap*>(object)) input->setFocus(object == component, caret);
}
