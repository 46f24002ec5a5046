/*
 * Starts a program with fork and execve, collects what it prints in a file, and polls until it
 * ends or its time runs out. The ChildProgram that startChildProgram returns carries the pid
 * waitForChild needs. The readers then load the captured text, or decode a PNG into RGBA bytes for
 * checks on single pixels.
 */
#pragma once

// Runs a program as a child process with exactly the environment given
// (plus PATH, HOME and any sanitizer options), its output in a file; waits
// for it with a time limit; reads files and PNG pictures it wrote.

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

struct ChildProgram {
    pid_t pid = -1;
    std::string outputPath;
};

inline ChildProgram startChildProgram(const std::string& program, const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment, const std::string& outputPath) {
    std::vector<std::string> env = environment;
    env.push_back(std::string("PATH=") + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"));
    env.push_back(std::string("HOME=") + (getenv("HOME") ? getenv("HOME") : "/tmp"));
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    // The pointers refer into env's strings, so env must not change from here until execve has
    // used them; the same holds for args below.
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = arguments;
    // By convention argv[0] is the program itself, so callers pass only the real arguments.
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    ChildProgram child;
    child.outputPath = outputPath;
    child.pid = fork();
    // All allocation is done before the fork, so the child makes only plain system calls up to
    // execve.
    if (child.pid == 0) {
        int fd = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            dup2(fd, 2);
            dup2(fd, 1);
        }
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only if execve fails. _exit skips the parent's copied exit handlers and stdio
        // buffers, and waitForChild then reports 127.
        _exit(127);
    }
    return child;
}

// Exit code, or -1 when it did not end within the time (it is then killed),
// or 128 + signal when a signal ended it.
inline int waitForChild(const ChildProgram& child, int seconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        pid_t done = waitpid(child.pid, &status, WNOHANG);
        if (done == child.pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            // For example, SIGSEGV is 11, so a crash there gives 139.
            if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
            return -2;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child.pid, SIGKILL);
    // Reaps the killed child so that it does not stay behind as a zombie.
    waitpid(child.pid, nullptr, 0);
    return -1;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct PngPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // 0xRRGGBB at (x, y).
    uint32_t at(int x, int y) const {
        // Four bytes a pixel, rows without padding: in a picture 100 wide, (2, 1) starts at byte
        // 408. The point must lie inside the picture; alpha is dropped.
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
};

inline bool readPngPicture(const std::string& path, PngPicture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // Must be set before PNG_IMAGE_SIZE, which depends on it: 100 x 60 in RGBA needs 24000 bytes.
    image.format = PNG_FORMAT_RGBA;
    out.width = static_cast<int>(image.width);
    out.height = static_cast<int>(image.height);
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    bool ok = png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}
