// Start-up benchmark: the time from process start to the first frame of
// the title screen, the time of each start-up stage, and the peak memory, for the demo game with the splash
// pictures' fade and hold times set to zero. Runs the game's own start-up
// sequence (SDL window, OpenGL device, sound mixer, resource threads, loader
// thread) on the game folder the build lays out, without the one-copy lock
// and the move to the player's folder. Without a display, run it with
// SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy.
//
//   bench_startup [runs]   (each run is a fresh process)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "BenchArgs.h"
#include "app/Platform.h"
#include "game/GameSession.h"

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

long peakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

using Clock = std::chrono::steady_clock;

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
    std::atomic<int64_t> shellMade{0}, startUpDone{0}, loadStart{0}, loadEnd{0}, firstFrameStart{0}, titleFrameStart{0};
};

// Stops the frame loop after the first frame of the game phase, noting the
// stages on the way.
class BenchEngine : public GameEngine {
public:
    BenchEngine(ShellOptions options, TitleReached& reached) : GameEngine(std::move(options)), reached_(reached) {}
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
        const int64_t start = nowNs();
        if (reached_.firstFrameStart == 0) reached_.firstFrameStart = start;
        const bool beforeTitle = gameFramesDrawn() == 0;
        GameEngine::frame();
        if (beforeTitle && gameFramesDrawn() == 1 && !reached_.done) {
            reached_.done = true;
            reached_.titleFrameStart = start;
            reached_.firstGameFrame = Clock::now();
            quitApplication();
        }
    }

private:
    TitleReached& reached_;
};

// Milliseconds from a to b, or -1 when either was not reached.
double stageMs(int64_t a, int64_t b) { return a > 0 && b > 0 ? double(b - a) / 1e6 : -1.0; }

int runOnce() {
    const auto mainEntered = Clock::now();
    const int64_t mainNs = nowNs();
    const double beforeMain = secondsSinceProcessStart();

    char configDir[] = "/tmp/tw-bench-startup-XXXXXX";
    if (!mkdtemp(configDir)) return 1;
    setenv("XDG_CONFIG_HOME", configDir, 1);

    TitleReached reached;
    GameSessionOptions options;
    options.singleInstance = false;
    options.enterPlayerFolder = false;
    options.services.programFolder = TW_BENCH_GAME_DIR "/bin";
    options.shell.fadeInSeconds = 0;
    options.shell.holdSeconds = 0;
    options.shell.fadeOutSeconds = 0;
    options.makeShell = [&reached](ShellOptions shell) {
        reached.shellMade = nowNs();
        return std::make_unique<BenchEngine>(std::move(shell), reached);
    };
    GameSession(std::move(options)).run();

    const double toTitle = std::chrono::duration<double>(reached.firstGameFrame - mainEntered).count() + beforeMain;
    std::string remove = std::string("rm -rf ") + configDir;
    if (std::system(remove.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", configDir);
    if (!reached.done) {
        std::fprintf(stderr, "the title screen was not reached\n");
        return 1;
    }
    std::printf("start to first title frame: %8.1f ms   peak resident memory: %7.1f MB\n", toTitle * 1000.0,
                static_cast<double>(peakResidentKilobytes()) / 1024.0);
    // The stages, in order (ms). The shell's start-up reads the preload
    // bundle, makes the font and queues the atlases, which the resource
    // threads load from then on; the loader thread starts at its end and
    // builds the scene engine (scripts, XML screens, waiting for the atlases
    // where it needs them), registers the sounds and runs the save game.
    std::printf(
        "  stages (ms): process start to main %.1f | window, OpenGL context, services %.1f | "
        "shell start-up (preload bundle, font, atlas requests) %.1f | loader thread start %.1f | "
        "loader: scene engine, scripts, XML, atlases, sounds, save game %.1f | until the title frame %.1f | "
        "title frame %.1f\n",
        beforeMain * 1000.0, stageMs(mainNs, reached.shellMade), stageMs(reached.shellMade, reached.startUpDone),
        stageMs(reached.startUpDone, reached.loadStart), stageMs(reached.loadStart, reached.loadEnd),
        stageMs(reached.loadEnd, reached.titleFrameStart),
        std::chrono::duration<double, std::milli>(reached.firstGameFrame.time_since_epoch()).count() -
            double(reached.titleFrameStart.load()) / 1e6);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    if (argc > 2 || (argc > 1 && !readBenchNumber(argv[1], 1, 1000, runs)))
        return benchUsage(argv[0], "[runs 1..1000]");
    if (runs == 1 || getenv("TW_BENCH_STARTUP_CHILD")) return runOnce();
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
