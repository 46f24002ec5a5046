// The demo game played end to end in-process on the content the build lays
// out: menus, the first level won and lost by drags at design coordinates,
// the pause dialog, the save game across restarts and the high-score name.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DemoGameFixture.h"
#include "game/VeskGameScene.h"
#include "graphics/Graphics.h"
#include "platform/Log.h"
#include "platform/gfx/GfxRecordingDevice.h"
#include "script/LuaVM.h"
#include "text/GfxFont.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"

namespace {

// Centre of a board cell and of a tray slot, in design coordinates.
struct Point {
    int x, y;
};
Point cell(int column, int row) { return {344 + column * 96 + 48, 184 + row * 96 + 48}; }
Point traySlot(int slot) { return {1080, 300 + (slot - 1) * 180}; }
const Point kKeepSlot = {1080, 875};

// Scan codes of the keys the tests type.
constexpr int kKeyA = 30, kKeyN = 49, kKeyReturn = 28, kKeyEscape = 1;

class PuzzleGameTest : public DemoGameFixture {
protected:
    // Starts the game and waits for the title screen.
    void startGame() {
        DemoGameFixture::startGame();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(waitForScreen("SCREEN_TITLE"));
    }
    void mouse(int kind, Point p) { DemoGameFixture::mouse(kind, p.x, p.y); }
    void click(Point p) {
        mouse(MouseMovedKind, p);
        frame();
        mouse(MousePressedKind, p);
        frame();
        mouse(MouseReleasedKind, p);
        frame();
    }
    // Press at from, eight drag steps, release at to. A tray dealt by the
    // last drop scales in for a second first.
    void drag(Point from, Point to) {
        frames(25, 0.05);
        mouse(MouseMovedKind, from);
        mouse(MousePressedKind, from);
        frame();
        for (int i = 1; i <= 8; ++i) {
            mouse(MouseDraggedKind, {from.x + (to.x - from.x) * i / 8, from.y + (to.y - from.y) * i / 8});
            frame();
        }
        mouse(MouseReleasedKind, to);
        frames(3);
    }
    void key(int code) {
        engine().keyPressed(code);
        frame();
    }
    // The components that slide or scale in arrive within two seconds.
    bool waitForScreen(const std::string& id) { return DemoGameFixture::waitForScreen(id, 40); }
    std::string saveGame() {
        std::ifstream in(folder() + "/savegame.lua");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Title -> Play -> story -> Skip -> level 1.
    void playFirstLevel() {
        click({440, 470});  // Play
        ASSERT_TRUE(waitForScreen("SCREEN_STORY")) << rootId();
        click({540, 820});  // Skip
        ASSERT_TRUE(waitForScreen("SCREEN_LEVEL")) << rootId();
        frames(40, 0.05);  // the tray's pieces scale in
        ASSERT_EQ(lua("Play.moves"), "10");
    }
};

// Nothing in the demo is missing or damaged, so a start and the way to the
// first level's board log no warning (a line there would teach makers to
// overlook the real ones).
TEST_F(PuzzleGameTest, TheDemoStartsAndOpensItsFirstLevelWithoutAWarning) {
    startGame();
    playFirstLevel();
    frames(20);
    EXPECT_EQ(problemsLogged(), std::vector<std::string>{});
}

TEST_F(PuzzleGameTest, WinningTheFirstLevelOpensTheSecondAndKeepsTheHighScoreName) {
    startGame();
    playFirstLevel();
    // The first tray is three red gems: a row of three clears.
    for (int slot = 1; slot <= 3; ++slot) drag(traySlot(slot), cell(slot - 1, 0));
    EXPECT_EQ(lua("Play.cleared"), "3");
    EXPECT_EQ(lua("getComponentIdFromDropTargetGrid('BOARD', 0, 0)"), "");
    // The second tray is three blue gems, laid as a column.
    for (int slot = 1; slot <= 3; ++slot) drag(traySlot(slot), cell(4, slot));
    EXPECT_EQ(lua("Play.cleared"), "6");
    ASSERT_TRUE(waitForScreen("SCREEN_RESULT"));
    frames(100);
    EXPECT_EQ(lua("getText('RESULT_HEADING')"), "Level complete!");
    // Six moves of ten: four left, three stars; the score counted up.
    for (const char* star : {"RESULT_STAR_1", "RESULT_STAR_2", "RESULT_STAR_3"})
        EXPECT_EQ(lua(std::string("getImageSrc('") + star + "')"), "star_big.png") << star;
    EXPECT_EQ(lua("getText('RESULT_SCORE')"), lua("Result.score"));
    EXPECT_NE(saveGame().find("unlocked = 2,"), std::string::npos) << saveGame();

    // A first score qualifies: type a name and press Return.
    ASSERT_EQ(lua("isComponentVisible('NAME_PANEL')"), "true");
    for (int code : {kKeyA, kKeyN, kKeyN, kKeyA}) key(code);
    key(kKeyReturn);
    EXPECT_EQ(lua("isComponentVisible('NAME_PANEL')"), "false");
    EXPECT_NE(saveGame().find("name = \"ANNA\""), std::string::npos) << saveGame();

    // Start again: level 2 is open on the map, the name is on the scores.
    stop();
    startGame();
    click({440, 575});  // Levels
    ASSERT_TRUE(waitForScreen("SCREEN_MAP"));
    EXPECT_EQ(lua("getImageSrc('NODE_2_IMAGE')"), "node_open.png");
    EXPECT_EQ(lua("isComponentVisible('NODE_2_LOCK')"), "false");
    EXPECT_EQ(lua("getImageSrc('NODE_3_IMAGE')"), "node_locked.png");
    EXPECT_EQ(lua("getImageSrc('NODE_1_STAR_3')"), "star_small.png");
    click({200, 880});  // Back
    ASSERT_TRUE(waitForScreen("SCREEN_TITLE"));
    click({840, 470});  // Scores
    ASSERT_TRUE(waitForScreen("SCREEN_SCORES"));
    EXPECT_EQ(lua("getText('SCORE_NAME_1')"), "1.  ANNA");
    EXPECT_EQ(lua("getText('SCORE_POINTS_1')"), lua("SaveData.scores[1][1].score"));
}

TEST_F(PuzzleGameTest, RunningOutOfMovesLosesTheLevel) {
    startGame();
    playFirstLevel();
    // Ten pieces (red, red, red, blue, blue, blue, green, green, green, red)
    // with never three of a kind side by side.
    const Point cells[] = {cell(0, 0), cell(2, 0), cell(4, 0), cell(1, 1), cell(3, 1),
                           cell(5, 1), cell(0, 2), cell(2, 2), cell(4, 2), cell(1, 4)};
    int slot = 1;
    for (const Point& target : cells) {
        drag(traySlot(slot), target);
        slot = slot % 3 + 1;
    }
    EXPECT_EQ(lua("Play.moves"), "0");
    EXPECT_EQ(lua("Play.cleared"), "0");
    ASSERT_TRUE(waitForScreen("SCREEN_RESULT"));
    EXPECT_EQ(lua("getText('RESULT_HEADING')"), "Level lost");
    EXPECT_EQ(lua("getText('RESULT_REASON')"), "Out of moves");
    EXPECT_EQ(lua("getImageSrc('RESULT_STAR_1')"), "star_big_empty.png");
    EXPECT_EQ(saveGame().find("unlocked = 2,"), std::string::npos) << saveGame();
}

TEST_F(PuzzleGameTest, PauseHoldsThePlayAndRestartDealsTheLevelAgain) {
    startGame();
    playFirstLevel();
    drag(traySlot(1), cell(3, 3));
    EXPECT_EQ(lua("Play.moves"), "9");
    EXPECT_EQ(lua("getComponentIdFromDropTargetGrid('BOARD', 3, 3)"), lua("Play.board[3][3].id"));

    click({160, 800});  // the pause button
    frames(5);
    ASSERT_EQ(lua("isComponentVisible('SCREEN_PAUSE')"), "true");
    // The board under the dialog takes no drags.
    drag(traySlot(2), cell(0, 0));
    EXPECT_EQ(lua("Play.moves"), "9");
    EXPECT_EQ(lua("getComponentIdFromDropTargetGrid('BOARD', 0, 0)"), "");

    click({640, 480});  // Restart
    frames(5);
    EXPECT_EQ(lua("isComponentVisible('SCREEN_PAUSE')"), "false");
    EXPECT_EQ(lua("Play.moves"), "10");
    EXPECT_EQ(lua("getComponentIdFromDropTargetGrid('BOARD', 3, 3)"), "");
    // Play goes on after the restart: the same first piece goes down.
    drag(traySlot(1), cell(0, 0));
    EXPECT_EQ(lua("Play.moves"), "9");
    EXPECT_NE(lua("getComponentIdFromDropTargetGrid('BOARD', 0, 0)"), "");
}

TEST_F(PuzzleGameTest, TheKeepSlotHoldsOnePieceForLaterWithoutUsingAMove) {
    startGame();
    playFirstLevel();
    const std::string first = lua("getComponentIdOfDropTargetContents('KEEP')");
    EXPECT_EQ(first, "");
    drag(traySlot(1), kKeepSlot);
    const std::string kept = lua("Play.kept");
    ASSERT_NE(kept, "nil");
    EXPECT_EQ(lua("getComponentIdOfDropTargetContents('KEEP')"), kept);
    EXPECT_EQ(lua("Play.moves"), "10");
    EXPECT_EQ(lua("Play.trayCount"), "2");

    // The slot takes one piece: a second goes back to the tray.
    drag(traySlot(2), kKeepSlot);
    EXPECT_EQ(lua("Play.trayCount"), "2");
    EXPECT_EQ(lua("Play.kept"), kept);
    EXPECT_EQ(lua("getComponentIdOfDropTargetContents('KEEP')"), kept);

    // The kept piece goes down later as a move, and the slot is free again.
    drag(kKeepSlot, cell(0, 0));
    EXPECT_EQ(lua("getComponentIdFromDropTargetGrid('BOARD', 0, 0)"), kept);
    EXPECT_EQ(lua("Play.kept"), "nil");
    EXPECT_EQ(lua("getComponentIdOfDropTargetContents('KEEP')"), "");
    EXPECT_EQ(lua("Play.moves"), "9");

    // Keeping the tray's last piece deals the next three.
    drag(traySlot(2), cell(2, 2));
    drag(traySlot(3), kKeepSlot);
    EXPECT_EQ(lua("Play.trayCount"), "3");
    EXPECT_EQ(lua("Play.moves"), "8");
    EXPECT_NE(lua("Play.kept"), "nil");

    // A restart empties the slot; a level with a gift starts with a piece
    // of its kind waiting there.
    lua("setupLevel(1)");
    EXPECT_EQ(lua("Play.kept"), "nil");
    EXPECT_EQ(lua("getComponentIdOfDropTargetContents('KEEP')"), "");
    lua("setupLevel(4)");
    frames(40, 0.05);
    ASSERT_NE(lua("Play.kept"), "nil");
    EXPECT_EQ(lua("getComponentIdOfDropTargetContents('KEEP')"), lua("Play.kept"));
    EXPECT_EQ(lua("Play.pieces[Play.kept].kind"), "4");
    EXPECT_EQ(lua("getImageSrc(Play.kept)"), "piece_yellow.png");
}

TEST_F(PuzzleGameTest, EscapeTogglesThePauseOnTheLevelOnly) {
    startGame();
    key(kKeyEscape);
    frames(20);
    EXPECT_EQ(rootId(), "SCREEN_TITLE");
    EXPECT_EQ(lua("Paused"), "nil");
    playFirstLevel();

    key(kKeyEscape);
    frames(3);
    ASSERT_EQ(lua("isComponentVisible('SCREEN_PAUSE')"), "true");
    // The release of Escape does not close it again; the board takes no drag.
    key(-kKeyEscape);
    drag(traySlot(1), cell(2, 2));
    EXPECT_EQ(lua("Paused"), "true");
    EXPECT_EQ(lua("Play.moves"), "10");

    key(kKeyEscape);
    frames(3);
    EXPECT_EQ(lua("isComponentVisible('SCREEN_PAUSE')"), "false");
    drag(traySlot(1), cell(2, 2));
    EXPECT_EQ(lua("Play.moves"), "9");
    EXPECT_NE(lua("getComponentIdFromDropTargetGrid('BOARD', 2, 2)"), "");
}

TEST_F(PuzzleGameTest, AnOpenLevelOnTheMapStartsItsStoryAndALockedOneRefuses) {
    startGame();
    lua("(function() SaveData.unlocked = 4 end)()");
    click({440, 575});  // Levels
    ASSERT_TRUE(waitForScreen("SCREEN_MAP"));
    lua("(function() local play = soundEvent; soundEvent = function(name, ...) "
        "LastSound = name; return play(name, ...) end end)()");
    click({1040, 580});  // level 6, locked: the refuse sound, and the map stays
    frames(40, 0.05);
    EXPECT_EQ(lua("LastSound"), "SFX_REFUSE");
    EXPECT_EQ(rootId(), "SCREEN_MAP");
    click({620, 260});  // level 4, open, on its number
    ASSERT_TRUE(waitForScreen("SCREEN_STORY")) << rootId();
    EXPECT_EQ(lua("CurrentLevel"), "4");
    EXPECT_EQ(lua("getText('STORY_HEADING')"), "Level 4: Quick Hands");
}

// The right end (largest x) of the untextured vertices of one colour in
// the last frame, or -1 when there are none.
float rightEndOf(uint32_t rgb) {
    auto* device = static_cast<GfxRecordingDevice*>(Graphics::device());
    float right = -1;
    for (const GfxRecordingDevice::DrawCall& call : device->drawCalls()) {
        if (call.texture) continue;
        for (const GfxVertex& v : call.vertices)
            if ((v.colour & 0xFFFFFF) == rgb) right = std::max(right, v.x);
    }
    return right;
}

TEST_F(PuzzleGameTest, TheShellDrawsThePieceTimerAsFullAsTheScriptsSay) {
    constexpr uint32_t kGold = 0xF2C14E, kRed = 0xE0404A;
    startGame();
    lua("(function() SaveData.unlocked = 6; CurrentLevel = 4; goToScreen('SCREEN_LEVEL') end)()");
    ASSERT_TRUE(waitForScreen("SCREEN_LEVEL"));
    ASSERT_EQ(lua("Play.level.timer"), "10");
    auto* device = static_cast<GfxRecordingDevice*>(Graphics::device());
    // The time left as a share of the piece's time; a frame of no time
    // draws it.
    auto drawnWith = [&](double share) {
        lua("(function() Play.timeLeft = Play.level.timer * " + std::to_string(share) + " end)()");
        device->clearRecords();
        frame(0.0);
    };
    drawnWith(1.0);
    const float full = rightEndOf(kGold);
    drawnWith(0.75);
    const float threeQuarters = rightEndOf(kGold);
    drawnWith(0.5);
    const float half = rightEndOf(kGold);
    ASSERT_GT(full - half, 100) << "half the bar is gone";
    EXPECT_NEAR(full - half, 2 * (full - threeQuarters), 2.0);
    // Near the end the bar turns red.
    drawnWith(0.2);
    EXPECT_EQ(rightEndOf(kGold), -1);
    EXPECT_GT(rightEndOf(kRed), 0);
    EXPECT_LT(rightEndOf(kRed), half);

    // Level 1 has no timer: nothing of it is drawn.
    lua("(function() CurrentLevel = 1; setupLevel(1) end)()");
    device->clearRecords();
    frame(0.0);
    EXPECT_EQ(rightEndOf(kGold), -1);
    EXPECT_EQ(rightEndOf(kRed), -1);
}

TEST_F(PuzzleGameTest, TheBodyFontStandsBesideTheHeadingFont) {
    startGame();
    GfxFont* heading = GfxFont::findFont("s");
    GfxFont* body = GfxFont::findFont("b");
    ASSERT_NE(heading, nullptr);
    ASSERT_NE(body, nullptr) << "the content describes initStart/b_font.xml";
    EXPECT_EQ(body->glyphCount(), heading->glyphCount());
    // The regular weight is narrower than the bold one at the same size.
    for (char c : {'m', 'W', 'o'}) EXPECT_LT(body->charWidth(c), heading->charWidth(c)) << c;
}

TEST_F(PuzzleGameTest, OneClickRunsOneActionAndSoundsAreFoundByName) {
    startGame();
    lua("(function() local old = onButton; ButtonCalls = {}; "
        "onButton = function(id) ButtonCalls[#ButtonCalls + 1] = id; old(id) end end)()");
    click({440, 680});  // Options
    ASSERT_TRUE(waitForScreen("SCREEN_OPTIONS"));
    EXPECT_EQ(lua("#ButtonCalls"), "1");
    EXPECT_EQ(lua("ButtonCalls[1]"), "BUTTON_OPTIONS");
    // Every sound the scripts name is registered under that name. The sound
    // atlas registers on a request thread and may still be on its way: give
    // it some frames.
    const char* missingSound =
        "(function() for k, f in pairs(SoundFile) do if findSound(f) < 0 then return k end end return 'all' end)()";
    for (int i = 0; i < 250 && lua(missingSound) != "all"; ++i) frame(0.02);
    EXPECT_EQ(lua(missingSound), "all");
    // The music knob dragged to the third mark of its track.
    drag({425 + 7 * 50 + 25, 310}, {425 + 2 * 50 + 25, 310});
    EXPECT_EQ(lua("SaveData.music"), "0.2");
    EXPECT_EQ(lua("getText('MUSIC_VALUE')"), "20%");
}

}  // namespace
