// tarrowind-check [--coverage [--min-percent N]] <game folder | content folder | bundle>
//
// Without --coverage: prints every finding as "file:line: error|warning: text"
// and exits 1 when there is an error, 0 otherwise.
// With --coverage: lists the component types, scene tags and script
// functions the content never uses and the share of script functions used
// (of all, and of those that act on this platform); exits 1 when the share
// of all is below --min-percent (or on content errors).

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ContentChecker.h"
#include "ContentTree.h"
#include "vesk/ScriptLibrary.h"
#include "vesk/VeskReference.h"
#include "vesk/VeskTypeTable.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: tarrowind-check [--coverage [--min-percent N]] <game folder | content folder | bundle>\n"
                 "  a game folder holds bin/res (bundle) or res/ (loose content); a content folder holds\n"
                 "  initStart/, global/, levels/ ...\n");
    return 2;
}

void print(const Diagnostics& diagnostics) {
    for (const Diagnostic& d : diagnostics) {
        const char* severity = d.severity == Diagnostic::Error ? "error" : "warning";
        if (d.line > 0)
            std::printf("%s:%d: %s: %s\n", d.file.c_str(), d.line, severity, d.message.c_str());
        else
            std::printf("%s: %s: %s\n", d.file.c_str(), severity, d.message.c_str());
    }
}

bool anyNameUsed(const ScriptFunctionDoc& doc, const ContentUsage& usage, std::string& firstName) {
    std::string names = doc.names;
    size_t start = 0;
    bool used = false;
    firstName.clear();
    while (start < names.size()) {
        size_t end = names.find(' ', start);
        if (end == std::string::npos) end = names.size();
        const std::string name = names.substr(start, end - start);
        if (firstName.empty()) firstName = name;
        used = used || usage.scriptNames.count(name) > 0;
        start = end + 1;
    }
    return used;
}

int coverage(const ContentChecker& checker, double minPercent) {
    const ContentUsage& u = checker.usage();
    std::printf("Component types never used:");
    int unusedTypes = 0;
    for (const VeskTypeRow& row : veskTypeRows())
        if (row.has(VeskTypeIsComponent) && !u.tags.count(row.tag)) {
            std::printf(" %s", row.tag);
            ++unusedTypes;
        }
    std::printf(unusedTypes ? "\n" : " none\n");

    std::printf("Scene tags never used:");
    int unusedTags = 0;
    for (const VeskTagDoc& t : veskTagDocs()) {
        if (t.file != VeskDocFile::Scene && t.file != VeskDocFile::Behaviour) continue;
        const std::string tag = t.tag;
        // Type codes that are not written as tags.
        if (tag == "UNKNOWN" || tag == "XMLNODE" || tag == "EMBEDDEDSCREEN") continue;
        if (!u.tags.count(tag)) {
            std::printf(" %s", t.tag);
            ++unusedTags;
        }
    }
    std::printf(unusedTags ? "\n" : " none\n");

    int used = 0, total = 0, acting = 0, actingUsed = 0;
    std::string inertUnused;
    std::printf("Script functions never called:");
    for (const ScriptFunctionDoc& doc : scriptFunctionDocs()) {
        std::string name;
        ++total;
        acting += !doc.inert;
        if (anyNameUsed(doc, u, name)) {
            ++used;
            actingUsed += !doc.inert;
        } else {
            std::printf(" %s", name.c_str());
            if (doc.inert) inertUnused += " " + name;
        }
    }
    std::printf("\n");
    const double percent = total ? 100.0 * used / total : 100.0;
    std::printf("Script functions used: %d of %d (%.1f%%)\n", used, total, percent);
    // Functions that do nothing on this platform (or always answer the
    // same) are no test of the engine: the share of the others.
    std::printf("Of the %d that act on this platform: %d (%.1f%%); inert here, not called:%s\n", acting, actingUsed,
                acting ? 100.0 * actingUsed / acting : 100.0, inertUnused.empty() ? " none" : inertUnused.c_str());
    if (percent + 1e-9 < minPercent) {
        std::printf("below the required %.1f%%\n", minPercent);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool wantCoverage = false;
    double minPercent = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--coverage") == 0) {
            wantCoverage = true;
        } else if (std::strcmp(argv[i], "--min-percent") == 0 && i + 1 < argc) {
            char* end = nullptr;
            minPercent = std::strtod(argv[++i], &end);
            if (!end || *end) return usage();
        } else if (argv[i][0] == '-' || path) {
            return usage();
        } else {
            path = argv[i];
        }
    }
    if (!path) return usage();

    ContentTree tree;
    Diagnostics opened;
    if (!tree.open(path, opened)) {
        print(opened);
        return 1;
    }
    ContentChecker checker(tree);
    checker.run();
    Diagnostics all = opened;
    all.insert(all.end(), checker.diagnostics().begin(), checker.diagnostics().end());
    print(all);
    int errors = 0, warnings = 0;
    for (const Diagnostic& d : all) (d.severity == Diagnostic::Error ? errors : warnings)++;
    std::printf("%s: %d error(s), %d warning(s)\n", path, errors, warnings);
    if (wantCoverage) {
        const int result = coverage(checker, minPercent);
        return errors || result ? 1 : 0;
    }
    return errors ? 1 : 0;
}
