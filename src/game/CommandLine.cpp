/*
 * Turns the program's arguments into an action and a game folder, and checks and names the chosen
 * folder. parse() looks only at the text, while checkGameFolder() looks at the disk. Its absolute
 * result is the form playerFolderFor() needs: that one hashes the path as spelt, so a relative
 * spelling would lead to another save folder.
 */
#include "game/CommandLine.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

CommandLine CommandLine::parse(int argc, const char* const* argv) {
    CommandLine line;
    auto refuse = [&line](const std::string& problem) {
        line.action = Action::Refuse;
        line.problem = problem;
        return line;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i] ? argv[i] : "";
        // Help ends the scan, so arguments after it are not checked; a mistake before it has
        // already been refused.
        if (option == "--help" || option == "-h") {
            line.action = Action::Help;
            return line;
        }
        std::string folder;
        if (option == "--game") {
            // The next argument is the folder whatever it looks like: "--game --help" names a
            // folder called "--help".
            if (i + 1 >= argc || !argv[i + 1] || !*argv[i + 1]) return refuse("--game needs a folder");
            folder = argv[++i];
        } else if (option.rfind("--game=", 0) == 0) {
            folder = option.substr(strlen("--game="));
            if (folder.empty()) return refuse("--game needs a folder");
        } else {
            return refuse("unknown option \"" + option + "\"");
        }
        // Neither spelling lets an empty folder through, so a non-empty gameFolder means the
        // option was seen before.
        if (!line.gameFolder.empty()) return refuse("--game given twice");
        line.gameFolder = folder;
    }
    return line;
}

std::string CommandLine::usage(const char* program) {
    std::string text = "Usage: ";
    text += program && *program ? program : "tarrowind";
    text +=
        " [--game FOLDER]\n"
        "Runs a Tarrowind game.\n"
        "\n"
        "  --game FOLDER  run the game in FOLDER, laid out like the build's game/ folder:\n"
        "                 the bundles \"res\" and \"preload\" in FOLDER/bin/ and loose content\n"
        "                 in FOLDER/res/ (either or both; while a \"res\" bundle exists,\n"
        "                 loose files of the same name are not read). Without it, the game\n"
        "                 in the folder above the program's own runs.\n"
        "  -h, --help     show this help and exit\n";
    return text;
}

std::string CommandLine::checkGameFolder(const std::string& folder, std::string& problem) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root = fs::absolute(folder, error);
    if (error || !fs::exists(root, error)) {
        problem = "the game folder " + folder + " does not exist";
        return std::string();
    }
    if (!fs::is_directory(root, error)) {
        problem = folder + " is not a folder";
        return std::string();
    }
    // With an error_code these tests return false instead of throwing, so an entry that cannot be
    // examined counts as absent.
    const bool bundle = fs::is_regular_file(root / "bin" / "res", error);
    const bool loose = fs::is_directory(root / "res", error);
    if (!bundle && !loose) {
        problem = folder + " is not a game folder: it has neither a bin/res bundle nor a res/ folder";
        return std::string();
    }
    // Links and ".." are resolved, so different routes to one folder end in the same path.
    return fs::weakly_canonical(root, error).string();
}

std::string CommandLine::playerFolderFor(const std::string& absoluteFolder) {
    // Trailing slashes are dropped first, so "/a/b/" and "/a/b" get the same name and hash. A lone
    // "/" stays, leaves no name and becomes "game".
    std::string path = absoluteFolder;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const size_t slash = path.rfind('/');
    std::string name;
    for (char c : path.substr(slash == std::string::npos ? 0 : slash + 1)) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        // Other characters are skipped, not replaced: "My Game!" becomes "MyGame". The hash still
        // covers the full path.
        if (plain && name.size() < 40) name += c;
    }
    if (name.empty()) name = "game";
    // FNV-1a over the whole path: stable from run to run.
    uint32_t hash = 2166136261u;
    for (unsigned char c : path) hash = (hash ^ c) * 16777619u;
    // Eight hex digits, padded with zeros, and the closing null.
    char hex[9];
    snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(hash));
    return "games/" + name + "-" + hex;
}
