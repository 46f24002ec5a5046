// bundletool: packs a folder into a bundle file and lists, verifies or
// unpacks bundles.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "BundleWriter.h"

namespace {

const char* usageText =
    "usage:\n"
    "  bundletool pack <folder> <bundle> [--store-all] [--store <suffix>]...\n"
    "      every file below <folder>, sorted by name; gzip unless stored\n"
    "  bundletool list <bundle>\n"
    "  bundletool verify <bundle>\n"
    "  bundletool extract <bundle> <folder>\n";

// Returns 2, which keeps a misused command line apart from the 1 that the commands return when the
// job itself fails.
int usage() {
    fputs(usageText, stderr);
    return 2;
}

// Long jobs print a progress line that rewrites itself on a terminal.
BundleTool::Progress progressLine(const char* verb) {
    // The lambda keeps only the pointer to the verb, so the text must outlive the callback; the
    // callers here pass string literals.
    return [verb](size_t done, size_t total) {
        if (total < 200) return;
        // With 250 entries this prints at 100, 200 and 250. The line break comes only at the last
        // entry, so a job that stops early leaves the cursor on the progress line.
        if (done % 100 == 0 || done == total) {
            fprintf(stderr, "\r%s %zu/%zu", verb, done, total);
            if (done == total) fputc('\n', stderr);
        }
    };
}

int pack(int argc, char** argv) {
    // argc also counts the program and the command, so both paths make 4 and the options start at
    // index 4.
    if (argc < 4) return usage();
    BundleTool::PackOptions options;
    for (int i = 4; i < argc; ++i) {
        if (!strcmp(argv[i], "--store-all")) {
            options.storeAll = true;
        } else if (!strcmp(argv[i], "--store") && i + 1 < argc) {
            // The ++i consumes the suffix. A --store at the very end has none, so it fails the
            // test above and is reported as unknown.
            options.storedSuffixes.push_back(argv[++i]);
        } else {
            fprintf(stderr, "bundletool: unknown option %s\n", argv[i]);
            return usage();
        }
    }
    options.progress = progressLine("packed");
    size_t count = 0;
    std::string error;
    if (!BundleTool::packFolder(argv[2], argv[3], options, count, error)) {
        fprintf(stderr, "bundletool: %s\n", error.c_str());
        return 1;
    }
    printf("%zu entries written to %s\n", count, argv[3]);
    return 0;
}

int list(int argc, char** argv) {
    if (argc != 3) return usage();
    std::vector<BundleTool::ListedEntry> entries;
    std::string error;
    const bool ok = BundleTool::listBundle(argv[2], entries, error);
    // Prints whatever entries the call delivered before looking at its result, so a bundle that
    // fails partway can still show them; the exit code then reports the failure.
    for (const auto& entry : entries)
        printf("%-6s %10d  %s\n",
               entry.compression == 0   ? "stored"
               : entry.compression == 1 ? "gzip"
                                        : "?",
               entry.storedLength, entry.name.c_str());
    if (!ok) {
        fprintf(stderr, "bundletool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

int verify(int argc, char** argv) {
    if (argc != 3) return usage();
    std::vector<std::string> problems;
    const bool ok = BundleTool::verifyBundle(argv[2], problems, progressLine("verified"));
    // Problems go to stderr and the success line to stdout, so redirected output does not mix
    // them.
    for (const std::string& problem : problems) fprintf(stderr, "bundletool: %s\n", problem.c_str());
    if (ok) printf("%s: every entry decodes\n", argv[2]);
    return ok ? 0 : 1;
}

int extract(int argc, char** argv) {
    if (argc != 4) return usage();
    std::string error;
    if (!BundleTool::extractBundle(argv[2], argv[3], error, progressLine("extracted"))) {
        fprintf(stderr, "bundletool: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string command = argv[1];
    if (command == "pack") return pack(argc, argv);
    if (command == "list") return list(argc, argv);
    if (command == "verify") return verify(argc, argv);
    if (command == "extract") return extract(argc, argv);
    fprintf(stderr, "bundletool: unknown command %s\n", argv[1]);
    return usage();
}
