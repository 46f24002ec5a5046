/*
 * Turns a text of timed input commands into a list of steps sorted by frame, each a mouse, key,
 * screenshot or quit step. Parsing goes line by line: number readers check the arguments, key
 * names and typed characters become scan codes through the tables below, and compound commands
 * such as click, drag and text expand into simple steps. A bad line adds an error with its line
 * number and no steps, and parsing goes on, so one result can hold both steps and errors.
 */
#include "game/InputScript.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Keyboard scan codes (PC set 1) of the letter rows and the digit row.
constexpr const char* kLetterRows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
// The code of the first letter in each row above; the letters after it count up from there, so T,
// at index 4 of the first row, is 16 + 4 = 20.
constexpr int kLetterRowStarts[] = {16, 30, 44};
// A table rather than a sum, because the codes jump from 68 for F10 to 87 for F11.
constexpr int kFunctionKeys[] = {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 87, 88};  // F1..F12

struct NamedKey {
    const char* name;
    int code;
};
constexpr NamedKey kNamedKeys[] = {
    {"Escape", 1}, {"Enter", 28}, {"Return", 28}, {"Backspace", 14}, {"Space", 57}, {"Tab", 15},
};

// Reads a whole decimal number; false on anything else (or out of int range).
bool readInt(const std::string& word, int& out) {
    if (word.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a stale value would
    // reject a good number.
    errno = 0;
    const long value = strtol(word.c_str(), &end, 10);
    // The end pointer must have reached the end of the word, which rejects "12x"; `out` is written
    // only on success.
    if (*end != '\0' || errno != 0 || value < INT_MIN || value > INT_MAX) return false;
    out = static_cast<int>(value);
    return true;
}

// Reads `count` numbers from the words after the command.
bool readInts(const std::vector<std::string>& words, size_t first, int count, int* out) {
    // The count must match exactly, so surplus words fail just as missing ones do.
    if (words.size() != first + static_cast<size_t>(count)) return false;
    for (int i = 0; i < count; ++i)
        if (!readInt(words[first + static_cast<size_t>(i)], out[i])) return false;
    return true;
}

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isspace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && isspace(static_cast<unsigned char>(text[end - 1]))) --end;
    return text.substr(begin, end - begin);
}

}  // namespace

// Gives 0 for an unknown name. Whole names are tried first, ignoring case, then single characters,
// so "F" alone is the letter (30 + 3 = 33) while "F11" goes to the function key table.
int InputScript::keyCode(const std::string& name) {
    for (const NamedKey& key : kNamedKeys)
        if (strcasecmp(name.c_str(), key.name) == 0) return key.code;
    // A lone space character is refused here; the space bar is reached by its name "Space".
    if (name.size() == 1) return keyCodeOfCharacter(name[0]) == 57 ? 0 : keyCodeOfCharacter(name[0]);
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
        int number = 0;
        if (readInt(name.substr(1), number) && number >= 1 && number <= 12) return kFunctionKeys[number - 1];
    }
    return 0;
}

// Letters match in either case: 'n' is at index 5 of the third row, giving 44 + 5 = 49. Returns 0
// for a character without a code, which callers treat as an error.
int InputScript::keyCodeOfCharacter(char c) {
    const char upper = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    for (int row = 0; row < 3; ++row)
        if (const char* at = strchr(kLetterRows[row], upper); at && upper != '\0')
            return kLetterRowStarts[row] + static_cast<int>(at - kLetterRows[row]);
    // The digit row runs 1 to 9 and then 0, so '1' is 2, '9' is 10 and '0' follows with 11.
    if (c >= '1' && c <= '9') return 2 + (c - '1');
    if (c == '0') return 11;
    if (c == ' ') return 57;
    return 0;
}

InputScript InputScript::parse(const std::string& text) {
    InputScript script;
    std::istringstream lines(text);
    std::string line;
    int lineNumber = 0;
    auto fail = [&](const std::string& reason) { script.errors_.push_back({lineNumber, reason}); };

    while (std::getline(lines, line)) {
        // Counted before blank and comment lines are skipped, so reported numbers match the text.
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line = trimmed(line);
        if (line.empty()) continue;

        std::istringstream in(line);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        int frame = 0;
        if (!readInt(words[0], frame) || frame < 0) {
            fail("the line does not start with a frame number");
            continue;
        }
        if (words.size() < 2) {
            fail("no command after the frame number");
            continue;
        }
        const std::string& command = words[1];
        // The returned pointer is good only until the next add, since growing the vector may move
        // the steps; callers use it at once.
        auto add = [&](int at, InputStep::Kind kind, int x = 0, int y = 0) {
            InputStep step;
            step.frame = at;
            step.kind = kind;
            step.x = x;
            step.y = y;
            script.steps_.push_back(step);
            return &script.steps_.back();
        };
        int n[5] = {};
        if (command == "move" || command == "down" || command == "up" || command == "click") {
            if (!readInts(words, 2, 2, n)) {
                fail(command + " needs X Y");
                continue;
            }
            if (command == "move") add(frame, InputStep::Kind::Move, n[0], n[1]);
            if (command == "down" || command == "click") add(frame, InputStep::Kind::Down, n[0], n[1]);
            if (command == "up") add(frame, InputStep::Kind::Up, n[0], n[1]);
            // The release comes one frame after the press.
            if (command == "click") add(frame + 1, InputStep::Kind::Up, n[0], n[1]);
        } else if (command == "drag") {
            if (!readInts(words, 2, 5, n) || n[4] < 0) {
                fail("drag needs X1 Y1 X2 Y2 N (N >= 0)");
                continue;
            }
            const int steps = n[4];
            add(frame, InputStep::Kind::Down, n[0], n[1]);
            for (int i = 1; i <= steps; ++i) {
                // Multiplying before dividing makes the last move land exactly on the end point:
                // from 0 to 100 in 4 steps gives 25, 50, 75, 100. With N = 0 the loop never runs,
                // so nothing is divided by zero.
                const int x = n[0] + static_cast<int>(static_cast<long long>(n[2] - n[0]) * i / steps);
                const int y = n[1] + static_cast<int>(static_cast<long long>(n[3] - n[1]) * i / steps);
                add(frame + i, InputStep::Kind::Move, x, y);
            }
            add(frame + steps + 1, InputStep::Kind::Up, n[2], n[3]);
        } else if (command == "key") {
            const int code = words.size() == 3 ? keyCode(words[2]) : 0;
            if (code == 0) {
                fail("key needs one key name (Escape, Enter, Backspace, Space, F1..F12, A..Z, 0..9)");
                continue;
            }
            add(frame, InputStep::Kind::Key)->key = code;
        } else if (command == "text") {
            // Everything after the command word, spaces included.
            const size_t start = line.find(command, line.find_first_of(" \t")) + command.size();
            const std::string typed = start < line.size() ? trimmed(line.substr(start)) : std::string();
            std::vector<int> codes;
            for (char c : typed) codes.push_back(keyCodeOfCharacter(c));
            // All characters are checked before any step is added, so a bad one drops the whole
            // text.
            if (typed.empty() || std::count(codes.begin(), codes.end(), 0) > 0) {
                fail("text needs letters, digits or spaces");
                continue;
            }
            for (int code : codes) add(frame, InputStep::Kind::Key)->key = code;
        } else if (command == "screenshot") {
            if (words.size() != 3) {
                fail("screenshot needs one path");
                continue;
            }
            add(frame, InputStep::Kind::Screenshot)->path = words[2];
        } else if (command == "quit") {
            if (words.size() != 2) {
                fail("quit takes nothing after it");
                continue;
            }
            add(frame, InputStep::Kind::Quit);
        } else {
            fail("unknown command \"" + command + "\"");
        }
    }
    // Lines may come in any frame order, and compound commands reach into later frames. Stability
    // keeps steps of the same frame as written, which keeps the keys of a text in typing order.
    std::stable_sort(script.steps_.begin(), script.steps_.end(),
                     [](const InputStep& a, const InputStep& b) { return a.frame < b.frame; });
    return script;
}
