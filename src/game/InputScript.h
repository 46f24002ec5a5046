#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Scripted input for tests: a text of commands, one a line, each bound to a
// frame of the game phase (0 is the first frame after the splash pictures).
// Coordinates are the scene's design coordinates. `#` starts a comment.
//
//     <frame> move X Y
//     <frame> down X Y               left button
//     <frame> up X Y
//     <frame> click X Y              down at the frame, up at the next one
//     <frame> drag X1 Y1 X2 Y2 N     down, N frames of moves, up
//     <frame> key NAME               Escape, Enter, Backspace, Space, F1..F12, A..Z, 0..9
//     <frame> text STRING            typed characters (letters, digits, spaces)
//     <frame> screenshot PATH        PNG of that frame
//     <frame> quit                   ends the program normally
//
// Parsing expands the compound commands into single steps (a click is a
// press and a release, a drag a press, moves and a release, a text one key
// per character).
struct InputStep {
    enum class Kind { Move, Down, Up, Key, Screenshot, Quit };
    int frame = 0;
    Kind kind = Kind::Move;
    int x = 0, y = 0;
    int key = 0;       // keyboard scan code
    std::string path;  // screenshot file
};

struct InputScriptError {
    int line = 0;
    std::string reason;
};

class InputScript {
public:
    // Parses the text; lines that do not parse are left out and reported in
    // errors() with their line number.
    static InputScript parse(const std::string& text);

    // The keyboard scan code of a key name (case-insensitive), or 0.
    static int keyCode(const std::string& name);
    // The scan code that types a character (letters, digits, space), or 0.
    static int keyCodeOfCharacter(char c);

    // The steps in frame order (steps of one frame keep their line order).
    const std::vector<InputStep>& steps() const { return steps_; }
    const std::vector<InputScriptError>& errors() const { return errors_; }

private:
    std::vector<InputStep> steps_;
    std::vector<InputScriptError> errors_;
};
