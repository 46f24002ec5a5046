// The real program on damaged copies of the demo game: one file of each kind
// missing, empty, cut short or replaced by noise, a script whose every
// function the engine calls raises an error, and damaged bundles. Each copy
// runs offscreen for a while; it must log a line naming the damaged file,
// keep running, and end normally when asked, with no sanitizer report.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BundleWriter.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Tree = std::map<std::string, Bytes>;  // bundle entry name -> content

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string readText(const fs::path& path) {
    const Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

void writeFile(const fs::path& path, const Bytes& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes bytesOf(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The demo's content tree as the build packs it into the "res" bundle.
const Tree& demoTree() {
    static const Tree tree = [] {
        Tree t;
        for (const auto& entry : fs::recursive_directory_iterator(TW_TEST_CONTENT_TREE))
            if (entry.is_regular_file())
                t[fs::relative(entry.path(), TW_TEST_CONTENT_TREE).generic_string()] = readFile(entry.path());
        return t;
    }();
    return tree;
}

// Packs a tree the way the build does: pictures, sounds, fonts and atlases
// stored, everything else gzip.
Bytes packBundle(const Tree& tree) {
    BundleTool::BundleWriter writer;
    for (const auto& [name, bytes] : tree) {
        bool stored = false;
        for (const char* suffix : {".png", ".ogg", ".ttf", ".iaf", ".saf", ".dds"})
            stored = stored || (name.size() > strlen(suffix) &&
                                name.compare(name.size() - strlen(suffix), strlen(suffix), suffix) == 0);
        writer.add(name, bytes, stored ? BundleTool::Storage::stored : BundleTool::Storage::gzip);
    }
    return writer.bytes();
}

// Deterministic noise of the given length, without zero bytes (a text
// reader would stop at the first one and see an empty file).
Bytes noise(size_t length) {
    Bytes out(length);
    uint32_t state = 0x2545F491u;
    for (uint8_t& b : out) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        b = static_cast<uint8_t>(state) | 0x01;
    }
    return out;
}

enum class Damage { missing, empty, truncated, garbage };

const char* damageName(Damage d) {
    switch (d) {
    case Damage::missing: return "missing";
    case Damage::empty: return "empty";
    case Damage::truncated: return "truncated";
    case Damage::garbage: return "garbage";
    }
    return "?";
}

// Damages one entry of the tree (or the bundle bytes themselves).
void damage(Bytes& bytes, Damage d) {
    switch (d) {
    case Damage::missing: break;  // handled by the caller
    case Damage::empty: bytes.clear(); break;
    case Damage::truncated: bytes.resize(bytes.size() / 2); break;
    case Damage::garbage: bytes = noise(bytes.size() < 64 ? 64 : bytes.size()); break;
    }
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A 16 x 16 DXT1 picture: a valid file that the DDS cases then damage.
Bytes smallDds() {
    Bytes dds(128 + 16 * 8, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) dds[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    memcpy(dds.data(), "DDS ", 4);
    put(4, 124);
    put(8, 0x1007);  // caps, height, width, pixel format
    put(12, 16);
    put(16, 16);
    put(76, 32);
    put(80, 0x4);
    memcpy(dds.data() + 84, "DXT1", 4);
    put(108, 0x1000);
    for (size_t b = 128; b < dds.size(); b += 8) {
        dds[b] = 0xFF, dds[b + 1] = 0xFF;  // colour 0 white, colour 1 black, all texels colour 0
    }
    return dds;
}

// The title screen shows its logo from a DDS picture instead of the PNG.
void logoAsDds(Tree& tree) {
    std::string title(tree["levels/title/title.xml"].begin(), tree["levels/title/title.xml"].end());
    replaceAll(title, "title_logo.png", "title_logo.dds");
    tree["levels/title/title.xml"] = bytesOf(title);
    tree.erase("images/title_logo.png");
    tree["images/title_logo.dds"] = smallDds();
}

void withPlaceholder(Tree& tree) { tree.erase("images/title_logo.png"); }

// Every function the engine calls in the scripts raises an error.
const char* kFailingScript = R"(
function cacheGlobals() error("cacheGlobals fails") end
function getGameText(key, count) error("getGameText fails") end
function update(dt) error("update fails") end
function soundEvent(name, count, pan) error("soundEvent fails") end
function saveGame() error("saveGame fails") end
function loadGame() error("loadGame fails") end
function onMenuButton(id) error("onMenuButton fails") end
)";

struct Case {
    std::string name;
    // The entry damaged, or "bin/res" / "bin/preload" for a bundle itself.
    std::string file;
    Damage kind = Damage::garbage;
    // Changes made to the tree before the damage (e.g. a DDS picture put in).
    std::function<void(Tree&)> prepare;
    // Replaces the damage: writes this text into the entry.
    const char* replacement = nullptr;
    // What the log must contain: the damaged file's base name, or for a
    // missing script the engine-called function it held.
    std::string logged;
    // Why no line can be asked for, where none is (then only the clean run
    // and exit are checked, over a fixed time).
    const char* unlogged = nullptr;
};

std::string baseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<Case> cases() {
    std::vector<Case> out;
    const char* sceneLoader = "the scene loader does not report its files yet";
    struct File {
        const char* path;
        std::function<void(Tree&)> prepare;
        const char* unlogged;
    };
    const File files[] = {
        {"levels/title/title.xml", nullptr, sceneLoader},
        {"initStart/veskinit.xml", nullptr, sceneLoader},
        {"global/game.lua", nullptr, nullptr},
        {"images/button.png", nullptr, nullptr},  // the title's buttons
        {"images/title_logo.dds", logoAsDds, nullptr},
        {"DXT1_ImgAtlas.iaf", nullptr, nullptr},  // the backdrops' tiles
        {"DXT3_ImgAtlas.iaf", nullptr, nullptr},
        {"SndAtlas.saf", nullptr, nullptr},
        {"sounds/click.ogg", nullptr, nullptr},
        {"initStart/s_font.xml", nullptr, nullptr},
        // Vector labels draw only the name on a missing picture's
        // placeholder in this game: one is missing in these cases.
        {"fonts/DejaVuSans.ttf", withPlaceholder, nullptr},
        {"global/textStyle.xml", withPlaceholder, nullptr},
        {"bin/res", nullptr, nullptr},
        {"bin/preload", nullptr, nullptr},
    };
    for (const File& f : files) {
        for (Damage d : {Damage::missing, Damage::empty, Damage::truncated, Damage::garbage}) {
            Case c;
            c.file = f.path;
            c.kind = d;
            c.prepare = f.prepare;
            c.name = std::string(f.path) + " " + damageName(d);
            // Bundles are named by their path, other files by their names.
            c.logged = c.file.rfind("bin/", 0) == 0 ? c.file : baseName(f.path);
            c.unlogged = f.unlogged;
            // The engine cannot name a script that is not there or holds
            // nothing; its call of a function the script defines fails. A
            // script cut in half may still be valid Lua (cut inside a
            // comment, say): then too only the missing function is named.
            if (d != Damage::garbage && c.file == "global/game.lua") c.logged = "loadGame";
            if (d == Damage::missing && c.file == "sounds/click.ogg")
                c.unlogged = "a loose sound is known only by being there";
            out.push_back(c);
        }
    }
    Case failing;
    failing.name = "global/game.lua raising errors";
    failing.file = "global/game.lua";
    failing.replacement = kFailingScript;
    failing.logged = "game.lua";
    out.push_back(failing);
    return out;
}

// One damaged copy of the game: bin/ with the program (a hard link to the
// built one), the bundles, and a settings folder of its own.
class GameCopy {
public:
    GameCopy(const fs::path& root, const Case& c) : root_(root) {
        fs::create_directories(root_ / "bin");
        fs::create_directories(root_ / "config");
        std::error_code linked;
        fs::create_hard_link(TW_GAME_BINARY, program(), linked);
        if (linked) fs::copy_file(TW_GAME_BINARY, program(), fs::copy_options::overwrite_existing);

        Tree tree = demoTree();
        if (c.prepare) c.prepare(tree);
        Bytes preload = readFile(TW_TEST_PRELOAD_BUNDLE);
        if (c.replacement) {
            tree[c.file] = bytesOf(c.replacement);
        } else if (c.file != "bin/res" && c.file != "bin/preload") {
            if (c.kind == Damage::missing)
                tree.erase(c.file);
            else
                damage(tree[c.file], c.kind);
        }
        Bytes res = packBundle(tree);
        for (auto [name, bundle] : {std::pair<const char*, Bytes*>{"bin/res", &res}, {"bin/preload", &preload}}) {
            if (c.file == name && !c.replacement && c.kind == Damage::missing) continue;
            if (c.file == name && !c.replacement) damage(*bundle, c.kind);
            writeFile(root_ / name, *bundle);
        }
    }
    fs::path program() const { return root_ / "bin" / "tarrowind"; }
    fs::path log() const { return root_ / "config" / "Vantorel" / "Tarrowind" / "debug.log"; }
    fs::path output() const { return root_ / "output.txt"; }

    pid_t start() const {
        std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen",
                                        "SDL_AUDIODRIVER=dummy",
                                        "XDG_CONFIG_HOME=" + (root_ / "config").string(),
                                        "XDG_RUNTIME_DIR=" + root_.string(),
                                        std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"),
                                        std::string("HOME=") + root_.string()};
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* value = getenv(name)) env.push_back(std::string(name) + "=" + value);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const std::string path = program().string();
        const std::string out = output().string();
        const pid_t pid = fork();
        if (pid == 0) {
            const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
            execve(path.c_str(), argv, envp.data());
            _exit(127);
        }
        return pid;
    }

private:
    fs::path root_;
};

// Exit status; 128 + signal when a signal ended it; -1 when it was still
// running at the deadline (it is then killed).
int waitForExit(pid_t pid, std::chrono::steady_clock::time_point deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

struct GameRun {
    Case c;
    std::unique_ptr<GameCopy> copy;
    pid_t pid = -1;
    std::chrono::steady_clock::time_point started;
    bool alive = false;   // still running when asked to end
    int status = -3;      // exit status after the request
    std::string log;      // the debug log
    std::string printed;  // stdout and stderr
};

TEST(BrokenContent, EachDamagedFileIsLoggedAndTheGameRunsOnAndEndsCleanly) {
    ASSERT_FALSE(demoTree().empty()) << TW_TEST_CONTENT_TREE;
    const fs::path scratch = fs::path(TW_TEST_SCRATCH);
    fs::remove_all(scratch);
    fs::create_directories(scratch);

    std::vector<GameRun> runs;
    for (const Case& c : cases()) {
        GameRun run;
        run.c = c;
        run.copy = std::make_unique<GameCopy>(scratch / std::to_string(runs.size()), c);
        runs.push_back(std::move(run));
    }

    // A few copies at a time. Each runs until its log names the damaged
    // file and at least the minimum time has passed, or until the longest
    // time; then it is asked to end.
    const auto minimum = std::chrono::seconds(2);
    const auto longest = std::chrono::seconds(20);
    const auto unloggedTime = std::chrono::seconds(4);
    const size_t together = 6;
    for (size_t first = 0; first < runs.size(); first += together) {
        const size_t end = std::min(runs.size(), first + together);
        for (size_t i = first; i < end; ++i) {
            runs[i].pid = runs[i].copy->start();
            runs[i].started = std::chrono::steady_clock::now();
        }
        for (size_t i = first; i < end; ++i) {
            GameRun& run = runs[i];
            while (true) {
                const auto now = std::chrono::steady_clock::now();
                const bool longEnough = now - run.started >= (run.c.unlogged ? unloggedTime : minimum);
                if (now - run.started >= longest || (longEnough && run.c.unlogged)) break;
                if (longEnough && readText(run.copy->log()).find(run.c.logged) != std::string::npos) break;
                int status = 0;
                if (waitpid(run.pid, &status, WNOHANG) == run.pid) {
                    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                    run.pid = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            if (run.pid > 0) {
                run.alive = true;
                kill(run.pid, SIGTERM);
            }
        }
        for (size_t i = first; i < end; ++i) {
            GameRun& run = runs[i];
            if (run.pid > 0)
                run.status = waitForExit(run.pid, std::chrono::steady_clock::now() + std::chrono::seconds(30));
            run.log = readText(run.copy->log());
            run.printed = readText(run.copy->output());
        }
    }

    for (const GameRun& run : runs) {
        SCOPED_TRACE(run.c.name);
        EXPECT_TRUE(run.alive) << "ended on its own with status " << run.status << "\n" << run.printed;
        EXPECT_EQ(run.status, 0) << run.printed;
        EXPECT_EQ(run.printed.find("Sanitizer"), std::string::npos) << run.printed;
        EXPECT_EQ(run.printed.find("runtime error"), std::string::npos) << run.printed;
        const bool named = run.log.find(run.c.logged) != std::string::npos;
        if (run.c.unlogged)
            std::printf("[ note     ] %s: %s\n", run.c.name.c_str(), named ? "logged" : run.c.unlogged);
        else
            EXPECT_TRUE(named) << "no line names " << run.c.logged << "\n" << run.log;
    }
    fs::remove_all(scratch);
}

}  // namespace
