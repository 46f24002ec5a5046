// The program's command line: options read into an action, a game folder
// checked before the game starts.

#include <gtest/gtest.h>

#include <vector>

#include "GameFolder.h"
#include "game/CommandLine.h"

namespace {

// Each row runs the parser on its own argument list and compares all three results. The folder is
// checked even when the game won't run: `--game x --help` still yields "x", and a repeated
// `--game` keeps the first folder, "a", beside the problem text.
TEST(CommandLine, OptionsBecomeAnAction) {
    using Action = CommandLine::Action;
    struct Case {
        std::vector<const char*> arguments;  // after the program's name
        Action action;
        const char* folder;
        const char* problem;
    } cases[] = {
        {{}, Action::Run, "", ""},
        {{"--game", "/games/mine"}, Action::Run, "/games/mine", ""},
        {{"--game=relative/folder"}, Action::Run, "relative/folder", ""},
        {{"--help"}, Action::Help, "", ""},
        {{"-h"}, Action::Help, "", ""},
        {{"--game", "x", "--help"}, Action::Help, "x", ""},
        {{"--game"}, Action::Refuse, "", "--game needs a folder"},
        {{"--game", ""}, Action::Refuse, "", "--game needs a folder"},
        {{"--game="}, Action::Refuse, "", "--game needs a folder"},
        {{"--game", "a", "--game", "b"}, Action::Refuse, "a", "--game given twice"},
        {{"--fullscreen"}, Action::Refuse, "", "unknown option \"--fullscreen\""},
        {{"game"}, Action::Refuse, "", "unknown option \"game\""},
    };
    for (const Case& c : cases) {
        // The program's name takes slot 0, so the row without arguments still passes a count of 1.
        // No null pointer follows the last argument; the count alone marks the end.
        std::vector<const char*> argv = {"tarrowind"};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        const CommandLine line = CommandLine::parse(static_cast<int>(argv.size()), argv.data());
        std::string shown;
        for (const char* a : c.arguments) shown += std::string(a) + " ";
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.gameFolder, c.folder) << shown;
        EXPECT_EQ(line.problem, c.problem) << shown;
    }
}

TEST(CommandLine, AGameFolderHasABundleOrLooseContent) {
    GameFolder loose, bundled, empty;
    loose.write("res/initStart/veskinit.xml", "<VESKINIT/>");
    bundled.write("bin/res", "bundle bytes");
    struct Case {
        std::string folder;
        bool accepted;
        const char* problem;
    } cases[] = {
        {loose.root(), true, ""},
        {loose.root() + "/", true, ""},
        {bundled.root(), true, ""},
        {empty.root(), false, "is not a game folder"},
        {empty.root() + "/missing", false, "does not exist"},
        {loose.root() + "/res/initStart/veskinit.xml", false, "is not a folder"},
    };
    for (const Case& c : cases) {
        std::string problem;
        const std::string folder = CommandLine::checkGameFolder(c.folder, problem);
        // A non-empty return value is the sign of acceptance; a refused folder must come back as
        // an empty string.
        EXPECT_EQ(!folder.empty(), c.accepted) << c.folder;
        // Searching for "" succeeds at position 0, so this checks the wording only for the refused
        // rows.
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.folder << ": " << problem;
        if (c.accepted) {
            EXPECT_EQ(folder.front(), '/') << c.folder;
        }
    }
    // A relative folder comes back absolute (the game changes its working folder).
    const std::string here = std::filesystem::current_path();
    // The working folder belongs to the whole process, so it is put back below for the tests that
    // follow. The check between is an EXPECT, which lets the restore run even when it fails.
    std::filesystem::current_path(loose.root());
    std::string problem;
    EXPECT_EQ(CommandLine::checkGameFolder(".", problem), std::filesystem::canonical(loose.root()).string());
    std::filesystem::current_path(here);
}

}  // namespace

// Each game folder keeps its save game in a folder of its own below the
// player's settings folder: safe as one path component, stable, and apart
// for two folders of the same name.
TEST(CommandLine, EachGameFolderHasItsOwnPlayerFolder) {
    const std::string a = CommandLine::playerFolderFor("/home/maker/mygame");
    EXPECT_EQ(a, CommandLine::playerFolderFor("/home/maker/mygame/"));
    // With a start position of 0, `rfind` can match only at the beginning, which makes this a
    // prefix test.
    EXPECT_EQ(a.rfind("games/mygame-", 0), 0u) << a;
    // Both paths end in "mygame", so whatever tells the names apart must come from the rest of the
    // path.
    EXPECT_NE(a, CommandLine::playerFolderFor("/tmp/other/mygame"));
    // Hard cases for a name: no last component at all, "..", spaces and shell characters, and
    // bytes outside ASCII.
    for (const char* folder : {"/", "/tmp/../..", "/tmp/a b/..x/$(rm)", "/tmp/\xe9t\xe9"}) {
        const std::string name = CommandLine::playerFolderFor(folder);
        ASSERT_EQ(name.rfind("games/", 0), 0u) << folder;
        // "games/" is 6 characters long; the ASSERT above guarantees they are there, as `substr`
        // throws when the start lies past the end.
        const std::string last = name.substr(6);
        EXPECT_FALSE(last.empty()) << folder;
        // The permitted set has neither '/' nor '.', so the name can't add a level or climb to a
        // parent folder.
        EXPECT_EQ(last.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_"),
                  std::string::npos)
            << folder << " -> " << name;
    }
}
