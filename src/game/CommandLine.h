#pragma once

#include <string>

// The program's command line:
//     tarrowind [--game FOLDER]
//     tarrowind --help
// Without options the game runs from the folder above the program's own.
struct CommandLine {
    enum class Action { Run, Help, Refuse };
    Action action = Action::Run;
    // --game: the game folder as given; empty for the program's own.
    std::string gameFolder;
    // Refuse: what is wrong, for the line before the usage.
    std::string problem;

    static CommandLine parse(int argc, const char* const* argv);
    // The usage and option list (ends with a newline).
    static std::string usage(const char* program);
    // Checks that a folder can be run: it exists and holds a "res" bundle in
    // bin/ or a loose res/ folder. Returns the absolute folder, or an empty
    // text with the reason in `problem`.
    static std::string checkGameFolder(const std::string& folder, std::string& problem);
    // The folder, relative to the player's settings folder, that holds the
    // save game of the game in `absoluteFolder`: "games/<name>-<hash>", the
    // folder's last name cut to letters, digits, '-' and '_' and a hash of
    // the whole path, so two games never share (or run) each other's save.
    static std::string playerFolderFor(const std::string& absoluteFolder);
};
