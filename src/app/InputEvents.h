#pragma once

#include <cstdint>

// The platform's input records and the interfaces that receive them.

// One mouse record, updated in place by the platform and copied into each
// call. x and y are design coordinates during moved, dragged, pressed,
// released and clicked calls, client pixels in entered and exited calls.
struct MouseEvent {
    int32_t button = 0;  // 1 left, 2 right, 3 middle: the last pressed or released
    int32_t x = 0;
    int32_t y = 0;
    int32_t dx = 0;  // last relative movement in device units
    int32_t dy = 0;
    int32_t kind = 0;  // see MouseEventKind
};

enum MouseEventKind : int32_t {
    MousePressedKind = 1,
    MouseReleasedKind = 2,
    MouseMovedKind = 3,
    MouseDraggedKind = 4,
};

// Keyboard: code is a PC set-1 scan code 1..255 and device 0. Gamepads:
// codes 256..265 are buttons 0..9, 266..269 the hat (up, down, left, right),
// device is the gamepad's index 0..3.
struct KeyEvent {
    int32_t code = 0;
    int32_t device = 0;
};

// Keyboard scan codes the engine names.
namespace KeyCode {
constexpr int Escape = 1;
constexpr int Digit1 = 2;
constexpr int Backspace = 14;
constexpr int Q = 16;  // Q W E R T Y U I O P are 16 .. 25
constexpr int P = 25;
constexpr int Return = 28;
constexpr int A = 30;  // A S D F G H J K L are 30 .. 38
constexpr int L = 38;
constexpr int Z = 44;  // Z X C V B N M are 44 .. 50
constexpr int M = 50;
constexpr int Space = 57;
}  // namespace KeyCode

enum GamepadCode : int32_t {
    GamepadButton0 = 256,
    GamepadHatUp = 266,
    GamepadHatDown = 267,
    GamepadHatLeft = 268,
    GamepadHatRight = 269,
    LastInputCode = 269,
};

class MouseMotionListener {
public:
    virtual ~MouseMotionListener() = default;
    virtual void mouseDragged(MouseEvent event) = 0;
    virtual void mouseMoved(MouseEvent event) = 0;
    virtual void mouseExited(MouseEvent event) = 0;
    virtual void mouseEntered(MouseEvent event) = 0;
};

class MouseListener {
public:
    virtual ~MouseListener() = default;
    virtual void mouseClicked(MouseEvent event) = 0;
    virtual void mousePressed(MouseEvent event) = 0;
    virtual void mouseReleased(MouseEvent event) = 0;
};

class KeyListener {
public:
    virtual ~KeyListener() = default;
    virtual void keyPressed(KeyEvent event) = 0;
    virtual void keyReleased(KeyEvent event) = 0;
};

class AnalogueListener {
public:
    virtual ~AnalogueListener() = default;
    virtual void analogueChanged(int32_t device, int32_t axis, int32_t value, int32_t minimum, int32_t maximum) = 0;
};

class Runnable {
public:
    virtual ~Runnable() = default;
    virtual void run() = 0;
};
