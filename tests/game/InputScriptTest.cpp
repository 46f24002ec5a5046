// The test input script: commands expanded into single steps, in frame
// order; lines that do not parse are reported with their line number; key
// names and typed characters map to keyboard scan codes. The monkey's steps
// follow its seed and stay on the design space.

#include <gtest/gtest.h>

#include <sstream>

#include "game/InputScript.h"
#include "game/TestInputDriver.h"

namespace {

// One step as a short text: "frame kind x y" or "frame key code" etc.
std::string describe(const InputStep& s) {
    std::ostringstream out;
    out << s.frame << ' ';
    switch (s.kind) {
    case InputStep::Kind::Move: out << "move " << s.x << ' ' << s.y; break;
    case InputStep::Kind::Down: out << "down " << s.x << ' ' << s.y; break;
    case InputStep::Kind::Up: out << "up " << s.x << ' ' << s.y; break;
    case InputStep::Kind::Key: out << "key " << s.key; break;
    case InputStep::Kind::Screenshot: out << "screenshot " << s.path; break;
    case InputStep::Kind::Quit: out << "quit"; break;
    }
    return out.str();
}

std::vector<std::string> describeAll(const InputScript& script) {
    std::vector<std::string> all;
    for (const InputStep& s : script.steps()) all.push_back(describe(s));
    return all;
}

TEST(InputScript, CommandsExpandIntoSteps) {
    struct Case {
        const char* line;
        std::vector<std::string> steps;
    } cases[] = {
        {"3 move 10 20", {"3 move 10 20"}},
        {"0 down 5 6", {"0 down 5 6"}},
        {"7 up -4 9000", {"7 up -4 9000"}},
        {"4 click 100 200", {"4 down 100 200", "5 up 100 200"}},
        {"10 drag 0 0 100 50 4",
         {"10 down 0 0", "11 move 25 12", "12 move 50 25", "13 move 75 37", "14 move 100 50", "15 up 100 50"}},
        {"10 drag 1 2 3 4 0", {"10 down 1 2", "11 up 3 4"}},
        {"1 key Escape", {"1 key 1"}},
        {"1 key enter", {"1 key 28"}},
        {"1 key Backspace", {"1 key 14"}},
        {"1 key Space", {"1 key 57"}},
        {"1 key F1", {"1 key 59"}},
        {"1 key F10", {"1 key 68"}},
        {"1 key F11", {"1 key 87"}},
        {"1 key F12", {"1 key 88"}},
        {"1 key q", {"1 key 16"}},
        {"1 key M", {"1 key 50"}},
        {"1 key 1", {"1 key 2"}},
        {"1 key 0", {"1 key 11"}},
        {"2 text Ab 9", {"2 key 30", "2 key 48", "2 key 57", "2 key 10"}},
        {"5 screenshot /tmp/a b.png", {}},  // one path only
        {"5 screenshot /tmp/frame.png", {"5 screenshot /tmp/frame.png"}},
        {"9 quit", {"9 quit"}},
        {"   12   click   1   2   # a comment", {"12 down 1 2", "13 up 1 2"}},
    };
    for (const Case& c : cases) {
        const InputScript script = InputScript::parse(c.line);
        EXPECT_EQ(describeAll(script), c.steps) << c.line;
        EXPECT_EQ(script.errors().size(), c.steps.empty() ? 1u : 0u) << c.line;
    }
}

TEST(InputScript, BadLinesAreReportedWithTheirNumbersAndLeftOut) {
    const InputScript script = InputScript::parse(
        "# header\n"
        "\n"
        "1 click 10 10\n"
        "click 10 10\n"            // 4: no frame
        "-1 click 10 10\n"         // 5: negative frame
        "2\n"                      // 6: no command
        "3 click 10\n"             // 7: a coordinate missing
        "3 click 10 x\n"           // 8: not a number
        "3 click 10 10 10\n"       // 9: one too many
        "4 key Shift\n"            // 10: unknown key
        "4 key F13\n"              // 11: unknown key
        "4 text a-b\n"             // 12: a character that has no key
        "5 jump\n"                 // 13: unknown command
        "6 drag 1 2 3 4 -1\n"      // 14: negative step count
        "7 quit now\n"             // 15: nothing may follow quit
        "99999999999 click 1 1\n"  // 16: frame out of range
        "8 quit\n");
    std::vector<int> lines;
    for (const InputScriptError& e : script.errors()) lines.push_back(e.line);
    EXPECT_EQ(lines, (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(describeAll(script), (std::vector<std::string>{"1 down 10 10", "2 up 10 10", "8 quit"}));
    EXPECT_EQ(script.errors()[9].reason, "unknown command \"jump\"");
}

TEST(InputScript, StepsComeInFrameOrderKeepingLineOrderWithinAFrame) {
    const InputScript script = InputScript::parse(
        "5 key A\n"
        "1 click 1 1\n"
        "2 key B\n"
        "2 move 3 3\n");
    EXPECT_EQ(describeAll(script),
              (std::vector<std::string>{"1 down 1 1", "2 up 1 1", "2 key 48", "2 move 3 3", "5 key 30"}));
}

TEST(MonkeyInput, SameSeedSameStepsOnTheDesignSpace) {
    auto run = [](uint32_t seed) {
        MonkeyInput monkey(seed);
        std::vector<std::string> all;
        int frame = 0;
        for (int action = 0; action < 300; ++action) {
            int next = 0;
            for (const InputStep& s : monkey.nextAction(frame, next)) {
                EXPECT_GE(s.frame, frame);
                EXPECT_GE(s.x, 0);
                EXPECT_LT(s.x, MonkeyInput::kDesignWidth);
                EXPECT_GE(s.y, 0);
                EXPECT_LT(s.y, MonkeyInput::kDesignHeight);
                if (s.kind == InputStep::Kind::Screenshot || s.kind == InputStep::Kind::Quit)
                    ADD_FAILURE() << "the monkey only clicks, drags and presses keys";
                all.push_back(describe(s));
            }
            EXPECT_GT(next, frame);
            frame = next;
        }
        return all;
    };
    const std::vector<std::string> first = run(42);
    EXPECT_EQ(first, run(42));
    EXPECT_NE(first, run(43));
    // Clicks, drags and keys all happen.
    auto count = [&first](const char* word) {
        return std::count_if(first.begin(), first.end(),
                             [word](const std::string& s) { return s.find(word) != std::string::npos; });
    };
    EXPECT_GT(count(" down "), 50);
    EXPECT_GT(count(" move "), 50);
    EXPECT_GT(count(" key "), 20);
}

}  // namespace
