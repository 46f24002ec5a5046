// `tarrowind --game FOLDER` on small game folders made here: loose content,
// content in a bundle only; --help and refused command lines.

#include <gtest/gtest.h>

#include "BundleWriter.h"
#include "SmallGame.h"
#include "game/CommandLine.h"

namespace {

// The build's program (not a copy inside the folder) runs the folder's game:
// the click reaches the folder's own script.
TEST(GameFolderProgram, RunsTheGameOfAnotherFolderLooseOrBundled) {
    for (const bool bundled : {false, true}) {
        SmallGame game(TW_GAME_BINARY);
        std::filesystem::remove(game.program());
        if (bundled) {
            BundleTool::PackOptions options;
            options.storedSuffixes = {".png"};
            size_t entries = 0;
            std::string error;
            ASSERT_TRUE(BundleTool::packFolder(game.path("res"), game.path("bin/res"), options, entries, error))
                << error;
            EXPECT_GE(entries, 4u);
            std::filesystem::remove_all(game.path("res"));
        }
        game.folder.write("input.txt", "2 click 300 200\n6 quit\n");
        const ChildProgram child =
            startChildProgram(TW_GAME_BINARY, {"--game", game.folder.root()},
                              game.environment({"TARROWIND_INPUT=" + game.path("input.txt")}), game.path("output.txt"));
        ASSERT_EQ(waitForChild(child, 90), 0) << (bundled ? "bundled" : "loose") << "\n" << game.output();
        // The script writes by a relative name: into the folder's own player
        // folder, not the program's game's.
        const std::string own =
            game.playerFolder() + "/" +
            CommandLine::playerFolderFor(std::filesystem::weakly_canonical(game.folder.root()).string());
        EXPECT_EQ(readWholeFile(own + "/clicked.txt"), "BUTTON_A_IMAGE\n") << (bundled ? "bundled" : "loose");
        EXPECT_FALSE(std::filesystem::exists(game.playerFolder() + "/clicked.txt"));
        std::filesystem::remove(own + "/clicked.txt");
    }
}

TEST(GameFolderProgram, HelpAndRefusedCommandLines) {
    SmallGame game(TW_GAME_BINARY);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* printed;  // in the program's output
    } cases[] = {
        {{"--help"}, 0, "--game FOLDER"},
        {{"-h"}, 0, "Usage: "},
        {{"--bogus"}, 2, "unknown option \"--bogus\"\nUsage: "},
        {{"--game"}, 2, "--game needs a folder\nUsage: "},
        {{"--game", game.path("missing")}, 2, "does not exist"},
        {{"--game", game.path("bin")}, 2, "is not a game folder"},
    };
    for (const Case& c : cases) {
        const ChildProgram child =
            startChildProgram(TW_GAME_BINARY, c.arguments, game.environment(), game.path("out.txt"));
        EXPECT_EQ(waitForChild(child, 30), c.status) << c.arguments[0];
        const std::string printed = readWholeFile(game.path("out.txt"));
        EXPECT_NE(printed.find(c.printed), std::string::npos) << c.arguments[0] << ": " << printed;
        // Nothing started: no settings folder, no debug log.
        EXPECT_FALSE(std::filesystem::exists(game.debugLog())) << c.arguments[0];
    }
}

}  // namespace
