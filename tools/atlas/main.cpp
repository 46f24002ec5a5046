// atlastool: packs PNG pictures into an image atlas, or Ogg clips into a
// sound atlas, ready to be stored as bundle entries.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AtlasWriter.h"

namespace {

// Printed in full by usage(). An option added to the parsing loop in images() or sounds() must be
// added here by hand, since nothing ties the text to the code.
const char* usageText =
    "usage:\n"
    "  atlastool images <folder> <atlas> [--prefix P] [--page-size N] [--padding N] [--pages-dir D]\n"
    "                  [--dds-pages | --dxt1-pages]\n"
    "      every .png below <folder>; entries are named P + relative path with backslashes\n"
    "      (e.g. --prefix 'images\\'); --pages-dir also writes each page as page<i>.png;\n"
    "      --dds-pages stores the pages as uncompressed 32-bit DDS files instead of PNG;\n"
    "      --dxt1-pages as DXT1-compressed DDS files (4 bits a pixel, alpha on or off),\n"
    "      each picture starting on a 4 x 4 block\n"
    "  atlastool sounds <folder> <atlas> [--prefix P]\n"
    "      every .ogg below <folder>, in name order\n";

// The 2 becomes the exit status, which sets a malformed command line apart from the 1 returned
// when reading, packing or writing fails.
int usage() {
    fputs(usageText, stderr);
    return 2;
}

// Binary mode keeps line-end translation away from the image and sound data. An empty file
// succeeds with an empty vector, so callers must check the contents themselves.
bool readFile(const std::string& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A failed open needs no test of its own: it leaves the stream in a failed state, the write then
// does nothing, and the state returned at the end is false.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// strtol leaves end at the first character it did not use, so "12x" is refused because end points
// at the x. Numbers too large for a long are clamped and then fail the range test, which runs
// before the cast to int. On failure value keeps what it held.
bool parseNumber(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long v = strtol(text, &end, 10);
    if (!end || *end || v < low || v > high) return false;
    value = static_cast<int>(v);
    return true;
}

// Silent below 200 files. With 250 files it prints at 100, 200 and 250; the carriage return makes
// each count overwrite the last, and the newline comes once, at the end.
void progress(size_t done, size_t total) {
    if (total >= 200 && (done % 100 == 0 || done == total)) {
        fprintf(stderr, "\rread %zu/%zu", done, total);
        if (done == total) fputc('\n', stderr);
    }
}

// argv[2] is the folder, argv[3] the atlas and options start at argv[4]. All pictures are decoded
// and held in memory before packing, because placement needs them together; the first unreadable
// one ends the run.
int images(int argc, char** argv) {
    if (argc < 4) return usage();
    std::string prefix, pagesDir;
    AtlasTool::PackOptions options;
    for (int i = 4; i < argc; ++i) {
        // An option that lacks its value because it is the last word matches no branch and ends up
        // reported as unknown.
        const bool hasValue = i + 1 < argc;
        if (!strcmp(argv[i], "--prefix") && hasValue) {
            prefix = argv[++i];
        } else if (!strcmp(argv[i], "--pages-dir") && hasValue) {
            pagesDir = argv[++i];
        } else if (!strcmp(argv[i], "--page-size") && hasValue) {
            // Clearing the lowest set bit leaves zero only for a power of two: 1024 & 1023 is 0,
            // while 1000 & 999 is 992. The range test comes first, so zero does not reach this
            // one.
            if (!parseNumber(argv[++i], 16, 8192, options.pageSize) || (options.pageSize & (options.pageSize - 1))) {
                fprintf(stderr, "atlastool: page size must be a power of two from 16 to 8192\n");
                return 2;
            }
        } else if (!strcmp(argv[i], "--dds-pages")) {
            options.pageFormat = AtlasTool::PageFormat::Dds;
        } else if (!strcmp(argv[i], "--dxt1-pages")) {
            // Shares one field with --dds-pages, so the later of the two on the command line wins.
            options.pageFormat = AtlasTool::PageFormat::Dxt1;
        } else if (!strcmp(argv[i], "--padding") && hasValue) {
            if (!parseNumber(argv[++i], 0, 64, options.padding)) {
                fprintf(stderr, "atlastool: padding must be 0..64\n");
                return 2;
            }
        } else {
            fprintf(stderr, "atlastool: unknown option %s\n", argv[i]);
            return usage();
        }
    }
    const std::string folder = argv[2];
    if (!std::filesystem::is_directory(folder)) {
        fprintf(stderr, "atlastool: %s is not a folder\n", folder.c_str());
        return 1;
    }
    const std::vector<std::string> files = AtlasTool::filesBelow(folder, ".png");
    std::vector<AtlasTool::Picture> pictures;
    for (size_t i = 0; i < files.size(); ++i) {
        std::vector<uint8_t> bytes;
        AtlasTool::Picture picture;
        std::string error;
        // The error text stays empty when the file could not be opened, as decodePng is then not
        // called.
        if (!readFile(folder + "/" + files[i], bytes) || !AtlasTool::decodePng(bytes, picture.image, error)) {
            fprintf(stderr, "atlastool: %s: not a readable PNG %s\n", files[i].c_str(), error.c_str());
            return 1;
        }
        picture.name = AtlasTool::entryName(prefix, files[i]);
        pictures.push_back(std::move(picture));
        progress(i + 1, files.size());
    }
    AtlasTool::PackedAtlas atlas;
    std::string error;
    // The atlas file is opened only after packing succeeds, so a failure here leaves an earlier
    // atlas at that path as it was.
    if (!AtlasTool::packPictures(pictures, options, atlas, error)) {
        fprintf(stderr, "atlastool: %s\n", error.c_str());
        return 1;
    }
    if (!writeFile(argv[3], atlas.encode())) {
        fprintf(stderr, "atlastool: cannot write %s\n", argv[3]);
        return 1;
    }
    // The same page bytes that went into the atlas, numbered from 0 in atlas order. Both DDS
    // formats share the .dds suffix.
    if (!pagesDir.empty()) {
        std::filesystem::create_directories(pagesDir);
        for (size_t i = 0; i < atlas.pages.size(); ++i)
            writeFile(pagesDir + "/page" + std::to_string(i) +
                          (options.pageFormat == AtlasTool::PageFormat::Png ? ".png" : ".dds"),
                      atlas.pages[i]);
    }
    printf("%zu pictures on %zu pages written to %s\n", pictures.size(), atlas.pages.size(), argv[3]);
    return 0;
}

// Takes its arguments in the same places as images(), but clips go into the atlas as read, without
// being decoded.
int sounds(int argc, char** argv) {
    if (argc < 4) return usage();
    std::string prefix;
    for (int i = 4; i < argc; ++i) {
        if (!strcmp(argv[i], "--prefix") && i + 1 < argc) {
            prefix = argv[++i];
        } else {
            fprintf(stderr, "atlastool: unknown option %s\n", argv[i]);
            return usage();
        }
    }
    const std::string folder = argv[2];
    if (!std::filesystem::is_directory(folder)) {
        fprintf(stderr, "atlastool: %s is not a folder\n", folder.c_str());
        return 1;
    }
    std::vector<AtlasTool::SoundAtlasEntry> entries;
    const std::vector<std::string> files = AtlasTool::filesBelow(folder, ".ogg");
    for (const std::string& file : files) {
        AtlasTool::SoundAtlasEntry entry;
        // The size test must precede memcmp, which would otherwise read past the end of a shorter
        // file. OggS is the mark that begins an Ogg page; nothing after it is checked.
        if (!readFile(folder + "/" + file, entry.data) || entry.data.size() < 4 ||
            memcmp(entry.data.data(), "OggS", 4) != 0) {
            fprintf(stderr, "atlastool: %s is not an Ogg file\n", file.c_str());
            return 1;
        }
        entry.name = AtlasTool::entryName(prefix, file);
        entries.push_back(std::move(entry));
        progress(entries.size(), files.size());
    }
    if (!writeFile(argv[3], AtlasTool::encodeSoundAtlas(entries))) {
        fprintf(stderr, "atlastool: cannot write %s\n", argv[3]);
        return 1;
    }
    printf("%zu sounds written to %s\n", entries.size(), argv[3]);
    return 0;
}

}  // namespace

// The result of the chosen command is the exit status: 0 for success, 1 for a failed run, 2 for
// wrong usage.
int main(int argc, char** argv) {
    if (argc < 2) return usage();
    if (!strcmp(argv[1], "images")) return images(argc, argv);
    if (!strcmp(argv[1], "sounds")) return sounds(argc, argv);
    fprintf(stderr, "atlastool: unknown command %s\n", argv[1]);
    return usage();
}
