// Start-up benchmark: the time from process start to the first frame of
// the title screen, the time of each start-up stage, and the peak memory, for the demo game with the splash
// pictures' fade and hold times set to zero. Runs the game's own start-up
// sequence (SDL window, OpenGL device, sound mixer, resource threads, loader
// thread) on the game folder the build lays out, without the one-copy lock
// and the move to the player's folder. Without a display, run it with
// SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy.
//
//   bench_startup [runs]   (each run is a fresh process)
//   bench_startup --level-board [frames]
//       after the title, goes to the first level's board (the game's
//       busiest screen) and prints the CPU time of its frames: update and
//       paint together, and the paint alone.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchArgs.h"
#include "BenchMemory.h"
#include "app/Platform.h"
#include "game/GameSession.h"
#include "game/VeskGameScene.h"
#include "resources/ResourceConsumer.h"
#include "script/LuaVM.h"

namespace {

// Seconds since the process started, from the kernel's start time.
double secondsSinceProcessStart() {
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // Fields after the command name; starttime is field 22 (the 20th here).
    const char* p = text.c_str() + close + 2;
    unsigned long long startTicks = 0;
    for (int field = 3; field <= 22 && *p; ++field) {
        if (field == 22) startTicks = std::strtoull(p, nullptr, 10);
        p = std::strchr(p, ' ');
        if (!p) break;
        ++p;
    }
    std::ifstream uptimeFile("/proc/uptime");
    double uptime = 0;
    uptimeFile >> uptime;
    return uptime - static_cast<double>(startTicks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Resident memory now, by what is mapped: each file (the program, the
// graphics driver and the other libraries) and the anonymous memory (the
// heap of the program and of the driver together), largest first, as text.
std::string residentByMapping() {
    std::ifstream smaps("/proc/self/smaps");
    std::vector<std::pair<std::string, long>> totals;
    std::string line, current = "anonymous";
    while (std::getline(smaps, line)) {
        if (line.empty()) continue;
        if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < 17) {
            // "start-end perms offset dev inode [path]"
            size_t field = 0, pos = 0;
            while (field < 5 && pos != std::string::npos) {
                pos = line.find(' ', pos);
                if (pos != std::string::npos) pos = line.find_first_not_of(' ', pos);
                ++field;
            }
            std::string path = pos == std::string::npos ? "" : line.substr(pos);
            if (path.empty() || path == "[heap]" || path.rfind("[anon", 0) == 0)
                current = "anonymous";
            else if (path[0] == '/')
                current = path.substr(path.rfind('/') + 1);
            else
                current = path;
            continue;
        }
        if (line.rfind("Rss:", 0) != 0) continue;
        const long kb = std::strtol(line.c_str() + 4, nullptr, 10);
        auto it = std::find_if(totals.begin(), totals.end(), [&](const auto& t) { return t.first == current; });
        if (it == totals.end())
            totals.emplace_back(current, kb);
        else
            it->second += kb;
    }
    std::sort(totals.begin(), totals.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string text;
    long rest = 0;
    for (size_t i = 0; i < totals.size(); ++i) {
        if (i >= 6) {
            rest += totals[i].second;
            continue;
        }
        char item[160];
        std::snprintf(item, sizeof item, "%s%s %.1f", text.empty() ? "" : " | ", totals[i].first.c_str(),
                      double(totals[i].second) / 1024.0);
        text += item;
    }
    // Of the anonymous memory: what malloc hands out (the program's and the
    // driver's allocations) and the pictures' pixels (their textures live in
    // the driver's memory once drawn).
    const struct mallinfo2 heap = mallinfo2();
    char item[260];
    std::snprintf(
        item, sizeof item,
        " | the rest %.1f; malloc in use %.1f (free but kept %.1f, in mapped blocks %.1f), of it picture pixels %.1f",
        double(rest) / 1024.0, double(heap.uordblks) / 1048576.0, double(heap.fordblks) / 1048576.0,
        double(heap.hblkhd) / 1048576.0, double(ResourceConsumer::totalUsage("VIDEO_MEM")) / 1048576.0);
    return text + item;
}

using Clock = std::chrono::steady_clock;

// CPU seconds of the calling thread (the rasteriser's own threads are not
// counted; this is our work and the driver's on the drawing thread).
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// What the level-board mode measures: frames after the screen change are
// skipped while the transition runs, then `frames` frames are timed.
struct BoardRun {
    int frames = 0;  // 0: no level-board stage
    int skip = 120;
    int seen = 0;
    std::vector<double> frameMs, paintMs;
    std::string screen;  // the screen shown at the end
    double paintStart = 0;
};

// Nanoseconds of the steady clock now (stored in atomics: the loader thread
// writes some of them).
int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// When each start-up stage ended, and when the first frame of the game phase
// was drawn.
struct TitleReached {
    bool done = false;
    Clock::time_point firstGameFrame;
    Clock::time_point lastFramePresented;  // the end of the last frame's drawing, before its pause
    std::string resident;                  // by mapping, at the title frame
    std::atomic<int64_t> shellMade{0}, deviceMade{0}, startUpDone{0}, loadStart{0}, loadEnd{0}, firstFrameStart{0},
        titleFrameStart{0};
};

// Stops the frame loop after the first frame of the game phase, noting the
// stages on the way.
class BenchEngine : public GameEngine {
public:
    BenchEngine(ShellOptions options, TitleReached& reached, BoardRun& board)
        : GameEngine(std::move(options)), reached_(reached), board_(board) {
        // The shell's canvas has made the graphics device (the OpenGL
        // context and the first programs) by now.
        reached_.deviceMade = nowNs();
    }
    void startUp() override {
        GameEngine::startUp();
        reached_.startUpDone = nowNs();
    }
    void load() override {
        reached_.loadStart = nowNs();
        GameEngine::load();
        reached_.loadEnd = nowNs();
    }
    void frame() override {
        if (reached_.done && board_.frames > 0) {
            boardFrame();
            return;
        }
        const int64_t start = nowNs();
        if (reached_.firstFrameStart == 0) reached_.firstFrameStart = start;
        const bool beforeTitle = gameFramesDrawn() == 0;
        GameEngine::frame();
        if (beforeTitle && gameFramesDrawn() == 1 && !reached_.done) {
            reached_.done = true;
            reached_.titleFrameStart = start;
            // The frame is on screen once presented; the loop's pause
            // after it is not part of reaching it.
            reached_.firstGameFrame = reached_.lastFramePresented;
            reached_.resident = residentByMapping();
            if (board_.frames == 0) {
                quitApplication();
            } else if (LuaVM* host = LuaVM::instance()) {
                host->runString("CurrentLevel = 1 goToScreen(\"SCREEN_LEVEL\")");
            }
        }
    }
    void paintContents(Graphics& g) override {
        const double start = threadCpuSeconds();
        GameEngine::paintContents(g);
        board_.paintStart = threadCpuSeconds() - start;
    }

private:
    void boardFrame() {
        const double start = threadCpuSeconds();
        GameEngine::frame();
        const double frameSeconds = threadCpuSeconds() - start;
        if (++board_.seen <= board_.skip) return;
        board_.frameMs.push_back(frameSeconds * 1000.0);
        board_.paintMs.push_back(board_.paintStart * 1000.0);
        if (int(board_.frameMs.size()) >= board_.frames) {
            if (auto* game = dynamic_cast<VeskGameScene*>(scene()))
                board_.screen = game->engine().currentScreenId().c_str();
            quitApplication();
        }
    }

    TitleReached& reached_;
    BoardRun& board_;
};

// Milliseconds from a to b, or -1 when either was not reached.
double stageMs(int64_t a, int64_t b) { return a > 0 && b > 0 ? double(b - a) / 1e6 : -1.0; }

double median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) sum += v;
    return values.empty() ? -1 : sum / double(values.size());
}

int runOnce(int boardFrames) {
    const auto mainEntered = Clock::now();
    const int64_t mainNs = nowNs();
    const double beforeMain = secondsSinceProcessStart();

    char configDir[] = "/tmp/tw-bench-startup-XXXXXX";
    if (!mkdtemp(configDir)) return 1;
    setenv("XDG_CONFIG_HOME", configDir, 1);
    // The game reads and writes its save game in the working folder: every
    // run starts without one and leaves none behind.
    if (chdir(configDir) != 0) return 1;

    TitleReached reached;
    BoardRun board;
    board.frames = boardFrames;
    GameSessionOptions options;
    options.singleInstance = false;
    options.enterPlayerFolder = false;
    options.services.programFolder = TW_BENCH_GAME_DIR "/bin";
    options.shell.fadeInSeconds = 0;
    options.shell.holdSeconds = 0;
    options.shell.fadeOutSeconds = 0;
    options.shell.frameDone = [&reached] { reached.lastFramePresented = Clock::now(); };
    options.makeShell = [&reached, &board](ShellOptions shell) {
        reached.shellMade = nowNs();
        return std::make_unique<BenchEngine>(std::move(shell), reached, board);
    };
    GameSession(std::move(options)).run();

    const double toTitle = std::chrono::duration<double>(reached.firstGameFrame - mainEntered).count() + beforeMain;
    if (chdir("/") != 0) std::fprintf(stderr, "could not leave %s\n", configDir);
    std::string remove = std::string("rm -rf ") + configDir;
    if (std::system(remove.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", configDir);
    if (!reached.done) {
        std::fprintf(stderr, "the title screen was not reached\n");
        return 1;
    }
    if (boardFrames > 0) {
        if (int(board.frameMs.size()) < boardFrames || board.screen != "SCREEN_LEVEL") {
            std::fprintf(stderr, "the level board ran %zu frames, not %d (screen at the end: %s)\n",
                         board.frameMs.size(), boardFrames, board.screen.c_str());
            return 1;
        }
        const auto worst = *std::max_element(board.frameMs.begin(), board.frameMs.end());
        std::printf(
            "level board, %d frames: update and paint %.3f ms CPU/frame (median %.3f, worst %.3f), paint %.3f ms "
            "CPU/frame (median %.3f)\n",
            boardFrames, mean(board.frameMs), median(board.frameMs), worst, mean(board.paintMs), median(board.paintMs));
        return 0;
    }
    std::printf("start to first title frame: %8.1f ms   peak resident memory: %7.1f MB\n", toTitle * 1000.0,
                static_cast<double>(peakResidentKilobytes()) / 1024.0);
    // The stages, in order (ms). The shell's canvas makes the graphics
    // device; the shell's start-up then reads the preload bundle, makes the
    // font and queues the atlases, which the resource threads load from then
    // on; the loader thread starts at its end and builds the scene engine
    // (scripts, XML screens, waiting for the atlases where it needs them),
    // registers the sounds and runs the save game.
    // The loader wakes the frame loop as it finishes, so the title frame may
    // begin a moment before the loader's own end is noted: the two then
    // count as one instant.
    const int64_t loadEnd = reached.titleFrameStart > 0 && reached.loadEnd > reached.titleFrameStart
                                ? reached.titleFrameStart.load()
                                : reached.loadEnd.load();
    std::printf(
        "  stages (ms): process start to main %.1f | window, graphics driver, services %.1f | "
        "graphics device (OpenGL context, first programs) %.1f | shell start-up (preload bundle, font, atlas requests) "
        "%.1f | loader thread start %.1f | "
        "loader: scene engine, scripts, XML, atlases, sounds, save game %.1f | until the title frame %.1f | "
        "title frame %.1f\n",
        beforeMain * 1000.0, stageMs(mainNs, reached.shellMade), stageMs(reached.shellMade, reached.deviceMade),
        stageMs(reached.deviceMade, reached.startUpDone), stageMs(reached.startUpDone, reached.loadStart),
        stageMs(reached.loadStart, loadEnd), stageMs(loadEnd, reached.titleFrameStart),
        std::chrono::duration<double, std::milli>(reached.firstGameFrame.time_since_epoch()).count() -
            double(reached.titleFrameStart.load()) / 1e6);
    std::printf("  resident at the title frame (MB): %s\n", reached.resident.c_str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--level-board") == 0) {
        int frames = 300;
        if (argc > 3 || (argc > 2 && !readBenchNumber(argv[2], 1, 100000, frames)))
            return benchUsage(argv[0], "[runs 1..1000] | --level-board [frames 1..100000]");
        return runOnce(frames);
    }
    int runs = 5;
    if (argc > 2 || (argc > 1 && !readBenchNumber(argv[1], 1, 1000, runs)))
        return benchUsage(argv[0], "[runs 1..1000] | --level-board [frames 1..100000]");
    if (runs == 1 || getenv("TW_BENCH_STARTUP_CHILD")) return runOnce(0);
    // Each run is its own process: start-up is what is measured.
    setenv("TW_BENCH_STARTUP_CHILD", "1", 1);
    int failures = 0;
    for (int i = 0; i < runs; ++i) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            execl("/proc/self/exe", argv[0], "1", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
