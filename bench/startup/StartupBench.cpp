// Start-up benchmark: the time from process start to the first frame of
// the title screen, and the peak memory, for the demo game with the splash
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

// When the first frame of the game phase was drawn.
struct TitleReached {
    bool done = false;
    std::chrono::steady_clock::time_point firstGameFrame;
};

// Stops the frame loop after the first frame of the game phase.
class BenchEngine : public GameEngine {
public:
    BenchEngine(ShellOptions options, TitleReached& reached) : GameEngine(std::move(options)), reached_(reached) {}
    void frame() override {
        GameEngine::frame();
        if (gameFramesDrawn() == 1 && !reached_.done) {
            reached_.done = true;
            reached_.firstGameFrame = std::chrono::steady_clock::now();
            quitApplication();
        }
    }

private:
    TitleReached& reached_;
};

int runOnce() {
    const auto mainEntered = std::chrono::steady_clock::now();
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
