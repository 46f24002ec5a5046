/*
 * Keeps named 32-bit integers in a per-user text file. A key path is first turned into a folder
 * under the configuration base. Loading reads the file into memory, splits it into lines and
 * converts each value strictly; saving creates the folders, formats the values and swaps a
 * finished temporary file into place. The formatter ends each line with a newline because the
 * parser ignores a last line without one.
 */
#include "platform/window/SettingsFile.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Folders made for the file and the file itself are the player's own.
constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

// The file is a handful of short lines; reading stops past this size, since
// anything that large is not ours.
constexpr size_t kLargestFileRead = 65536;

// Splits on backslashes and slashes; drops empty, "." and ".." parts so the
// key path can never leave the configuration folder.
std::string keyPathToRelativeFolder(const char* keyPath) {
    std::string result;
    std::string part;
    bool first = true;
    auto flush = [&] {
        if (!part.empty() && part != "." && part != "..") {
            // Only the first kept part is compared, ignoring case, and it clears the flag even
            // when dropped: "Software\Software\X" becomes "Software/X".
            bool dropSoftware = first && (strcasecmp(part.c_str(), "Software") == 0);
            if (!dropSoftware) {
                if (!result.empty()) result += '/';
                result += part;
            }
            first = false;
        }
        part.clear();
    };
    for (const char* p = keyPath ? keyPath : ""; *p; ++p) {
        if (*p == '\\' || *p == '/')
            flush();
        else
            part += *p;
    }
    // The last part has no separator after it, so it needs its own flush.
    flush();
    return result;
}

bool parseInt32(const std::string& text, int32_t& out) {
    if (text.empty()) return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return false;
    long long value = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        // Past the magnitude of INT32_MIN no value can fit (and the sum
        // cannot overflow).
        if (value > -static_cast<long long>(INT32_MIN)) return false;
    }
    if (negative) value = -value;
    // The loop lets the magnitude 2147483648 through because -2147483648 is valid; with the sign
    // applied, this test refuses it as a positive number.
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Creates folders from the outermost inwards: "/a/b" tries "/a", then "/a/b", and the empty text
// before the leading slash is skipped. A name that already exists counts as success and keeps its
// mode.
bool makeDirectories(const std::string& path) {
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            if (!partial.empty() && mkdir(partial.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) return false;
        }
        if (i < path.size()) partial += path[i];
    }
    return true;
}

}  // namespace

std::string settingsDirectoryFor(const char* keyPath) {
    std::string base;
    const char* xdg = getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over for HOME, so the folder never depends on the
    // working directory.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = getenv("HOME");
        if (!home || home[0] != '/') return std::string();
        base = std::string(home) + "/.config";
    }
    std::string relative = keyPathToRelativeFolder(keyPath);
    if (relative.empty()) return base;
    return base + "/" + relative;
}

SettingsValues parseSettingsText(const std::string& text) {
    SettingsValues values;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) break;  // an unterminated last line is incomplete
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The first '=' splits the line, so "A=1=2" offers "1=2" as the value and is skipped.
        // Spaces are not trimmed, so "A= 1" is skipped too.
        size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        int32_t value = 0;
        if (!parseInt32(line.substr(eq + 1), value)) continue;
        std::string name = line.substr(0, eq);
        bool replaced = false;
        // A repeated name keeps its first position but takes the last valid value.
        for (auto& entry : values) {
            if (entry.first == name) {
                entry.second = value;
                replaced = true;
            }
        }
        if (!replaced) values.emplace_back(std::move(name), value);
    }
    return values;
}

std::string formatSettingsText(const SettingsValues& values) {
    std::string text;
    for (const auto& [name, value] : values) {
        text += name;
        text += '=';
        text += std::to_string(value);
        text += '\n';
    }
    return text;
}

bool readSettingsFile(const std::string& path, SettingsValues& out) {
    FILE* file = fopen(path.c_str(), "rb");
    if (!file) return false;
    std::string text;
    char buffer[1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < kLargestFileRead) text.append(buffer, n);
    // The error flag has to be read before fclose, which ends the stream's life. On failure the
    // caller's values stay untouched.
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) return false;
    out = parseSettingsText(text);
    return true;
}

bool writeSettingsFile(const std::string& path, const SettingsValues& values) {
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0 && !makeDirectories(path.substr(0, slash))) return false;

    // The temporary file sits in the same folder so that rename stays within one file system, and
    // the process id keeps two running copies from writing to the same one.
    std::string temporary = path + ".tmp." + std::to_string(getpid());
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kPrivateFileMode);
    if (fd < 0) return false;
    std::string text = formatSettingsText(values);
    const char* data = text.data();
    size_t left = text.size();
    bool ok = true;
    // write may accept fewer bytes than asked, so the loop carries on from where it stopped; an
    // interrupted call is simply repeated.
    while (left > 0) {
        ssize_t written = write(fd, data, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    // The data is flushed before the rename; otherwise a crash could leave the new name on a file
    // whose contents never reached the disk.
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) unlink(temporary.c_str());
    return ok;
}
