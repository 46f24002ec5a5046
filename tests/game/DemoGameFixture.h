#pragma once

// The demo game run in-process on the content the build lays out, on the
// recording graphics device: a throw-away working folder (the scripts write
// "savegame.lua" there), the log captured for script errors, frames driven
// by hand and mouse events at design coordinates. A test ends with no script
// error in the log.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "game/VeskGameScene.h"
#include "platform/Log.h"
#include "script/LuaVM.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"

class DemoGameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tw-demo-XXXXXX";
        folder_ = mkdtemp(pattern);
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(folder_);
        setLogEchoToStderr(false);
        problemsBefore_ = logProblemCount();
        setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex_);
            logLines_.push_back(line);
        });
    }
    void TearDown() override {
        EXPECT_EQ(scriptErrors(), std::vector<std::string>{});
        stop();
        setLogSink(nullptr);
        setLogEchoToStderr(true);
        std::filesystem::current_path(previous_);
        std::filesystem::remove_all(folder_);
    }

    // Starts the game and runs frames until the splash pictures are over.
    void startGame() {
        setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
        services_ = std::make_unique<EngineTestServices>(shellServices(TW_TEST_GAME_DIR "/bin"));
        shell = std::make_unique<GameEngine>(testShellOptions(exitStatus));
        shell->startUp();
        shell->waitForLoad();
        ASSERT_TRUE(shell->isLoaded());
        for (int i = 0; i < 200 && shell->gamePhase() == 0; ++i) frame(0.3);
        ASSERT_EQ(shell->gamePhase(), 1);
        ASSERT_NE(engine().root(), nullptr);
    }
    void stop() {
        shell.reset();
        services_.reset();
    }
    void frame(double seconds = 0.02) {
        platformState().loop.frameSeconds = seconds;
        shell->frame();
    }
    void frames(int count, double seconds = 0.02) {
        for (int i = 0; i < count; ++i) frame(seconds);
    }
    VeskEngine& engine() { return static_cast<VeskGameScene*>(shell->scene())->engine(); }
    std::string rootId() { return engine().root() ? engine().root()->id().str() : "<none>"; }

    void mouse(int kind, int x, int y) {
        MouseEvent event;
        event.x = x;
        event.y = y;
        event.button = 1;
        event.kind = kind;
        if (kind == MouseMovedKind) shell->mouseMoved(event);
        if (kind == MouseDraggedKind) shell->mouseDragged(event);
        if (kind == MousePressedKind) shell->mousePressed(event);
        if (kind == MouseReleasedKind) shell->mouseReleased(event);
    }
    // Frames until the root screen is `id` and no change is running, then
    // `settleFrames` more so that components sliding or scaling in arrive
    // (false after twenty seconds of frames).
    bool waitForScreen(const std::string& id, int settleFrames) {
        for (int i = 0; i < 400; ++i) {
            if (rootId() == id && engine().transitionState() == 0) {
                frames(settleFrames, 0.05);
                return true;
            }
            frame(0.05);
        }
        return false;
    }
    // The value of a Lua expression as text.
    std::string lua(const std::string& expression) {
        const std::string function = "function probeText() return tostring((" + expression + ")) end";
        engine().lua().runString(function.c_str());
        const char* out = nullptr;
        engine().lua().callFunction("probeText", ">s", &out);
        return out ? out : "<nil>";
    }
    std::vector<std::string> scriptErrors() {
        std::lock_guard<std::mutex> lock(logMutex_);
        std::vector<std::string> errors;
        for (const std::string& line : logLines_)
            if (line.find("Script") != std::string::npos && line.find("error") != std::string::npos)
                errors.push_back(line);
        return errors;
    }
    // The warning and error lines logged since the test began.
    std::vector<std::string> problemsLogged() const { return recentLogProblems(logProblemCount() - problemsBefore_); }
    const std::string& folder() const { return folder_; }

    std::unique_ptr<GameEngine> shell;
    int exitStatus = -1;

private:
    std::unique_ptr<EngineTestServices> services_;
    std::string folder_;
    std::filesystem::path previous_;
    std::mutex logMutex_;
    std::vector<std::string> logLines_;
    unsigned long problemsBefore_ = 0;
};
