/*
 * Gives tests scoped set-up that undoes itself in destructors, for a temporary folder and for an
 * environment variable, and packs settings numbers under their key names. The scoped objects
 * belong on a test's stack, so clean-up also runs when a failed assertion returns early.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "FakePlatform.h"
#include "app/Platform.h"

// A fresh temporary folder, removed with the object.
class TempFolder {
public:
    TempFolder() {
        // This must be a writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/tw_app_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        path_ = made ? made : "/tmp";
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Sets an environment variable for the scope and restores it afterwards.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        const char* old = getenv(name);
        // Tells an unset variable from one set to empty text, since old_ is empty in both cases
        // and the destructor must unset the first.
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (hadOld_)
            setenv(name_.c_str(), old_.c_str(), 1);
        else
            unsetenv(name_.c_str());
    }

private:
    std::string name_, old_;
    bool hadOld_ = false;
};

inline SettingsValues nineValues(int32_t windowX, int32_t windowY, int32_t consoleX, int32_t consoleY, int32_t consoleW,
                                 int32_t consoleH, int32_t resX, int32_t resY, int32_t fullscreen) {
    return SettingsValues{
        {"WindowX", windowX},       {"WindowY", windowY},       {"cWindowX", consoleX}, {"cWindowY", consoleY},
        {"cWindowSizeX", consoleW}, {"cWindowSizeY", consoleH}, {"ResX", resX},         {"ResY", resY},
        {"Fullscreen", fullscreen}};
}
