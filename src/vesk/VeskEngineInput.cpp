// Input routing: the mouse to the root screen's tree (and to what is being
// dragged), the rectangle-capture debugging mode, and keys.

#include <algorithm>
#include <cstdio>

#include "app/Platform.h"
#include "script/LuaVM.h"
#include "vesk/VeskAnimation.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"

void VeskEngine::mouseMoved(const MouseEvent& e) {
    mouseX_ = e.x;
    mouseY_ = e.y;
    if (root_) root_->dispatchMouse(e);
}

void VeskEngine::mouseDragged(const MouseEvent& e) {
    mouseX_ = e.x;
    mouseY_ = e.y;
    if (dragged_ && dragged_->draggable()) dragged_->draggable()->drag(e);
    if (root_) root_->dispatchMouse(e);
}

void VeskEngine::mousePressed(const MouseEvent& e) {
    mouseHeld_ = true;
    if (captureMode_) {
        captureX_ = e.x;
        captureY_ = e.y;
    }
    if (root_) root_->dispatchMouse(e);
}

void VeskEngine::mouseReleased(const MouseEvent& e) {
    mouseHeld_ = false;
    if (dragged_ && dragged_->draggable()) dragged_->draggable()->release(e);
    if (captureMode_) {
        const int left = std::min(captureX_, e.x), top = std::min(captureY_, e.y);
        const int width = std::max(captureX_, e.x) - left, height = std::max(captureY_, e.y) - top;
        char text[160];
        snprintf(text, sizeof text, "<RECT id=\"\" x=\"%i\" y=\"%i\" width=\"%i\" height=\"%i\" />", left, top, width,
                 height);
        if (options_.copyToClipboard) {
            options_.copyToClipboard(text);
        } else {
            ::copyToClipboard(text);
        }
    }
    if (root_) root_->dispatchMouse(e);
}

void VeskEngine::keyPressed(int code) {
    // The 1 key switches rectangle capture on for good.
    if (code == KeyCode::Digit1) captureMode_ = true;
    if (code == KeyCode::Return && root_) root_->returnPressed();
    if (root_) root_->keyPressed(code);
    // Components see Return and the text inputs' typing only; every other
    // press (Escape to pause, for one) reaches the game through its script
    // function "keyPressed" with the key code, when the scripts define one.
    // Releases (negative codes) are not passed on.
    if (code > 0 && lua_ && lua_->hasFunction("keyPressed")) lua_->callFunction("keyPressed", "i>", code);
}
