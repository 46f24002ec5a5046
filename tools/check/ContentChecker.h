#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ContentTree.h"
#include "Diagnostic.h"

// What the content uses, for the coverage listing.
struct ContentUsage {
    std::set<std::string> tags;             // scene-file tags written (upper case)
    std::set<std::string> scriptNames;      // library and host function names called
    std::map<std::string, int> sceneFiles;  // scene files read, with their element count
};

// Reads every file of the content that the engine would load — the start-up
// file, the scene files and scripts of the global folder and of each
// screen's folder, the atlases, the bitmap fonts and the text styles — and
// reports what the engine would refuse, ignore or miss.
class ContentChecker {
public:
    explicit ContentChecker(const ContentTree& tree) : tree_(tree) {}

    void run();

    const Diagnostics& diagnostics() const { return out_; }
    const ContentUsage& usage() const { return usage_; }
    int count(Diagnostic::Severity severity) const;

    // The closest of the candidates to word, or "" when none is close.
    static std::string closest(const std::string& word, const std::vector<std::string>& candidates);

    // Implementation records, public for the helpers in the .cpp.
    struct Scope {
        std::string prefix;  // "global/" or a screen's folder
        std::set<std::string> functions;
        std::map<std::string, std::pair<std::string, int>> ids;  // id -> where first defined
        std::set<std::string> frameSets;
        std::set<std::string> behaviours;
        std::set<std::string> screenElements;
    };
    struct Reference {
        int kind;  // VeskValueKind
        std::string value;
        std::string attribute;
        std::string scopePrefix;
        std::string file;
        int line = 0;
    };

private:
    void checkAtlases();
    void readStartup();
    void readStyles();
    void readScripts(Scope& scope);
    void readScenes(Scope& scope);
    void readSceneFile(Scope& scope, const ContentFile& file);
    void checkFonts();
    void resolveReferences();
    void checkEngineCalls();

    bool pictureExists(const std::string& name) const;
    void report(Diagnostic::Severity severity, const std::string& file, int line, const std::string& message);

    const ContentTree& tree_;
    Diagnostics out_;
    ContentUsage usage_;

    struct StartupScreen {
        std::string id;
        std::string dir;
        std::string file;
        int line = 0;
    };
    std::vector<StartupScreen> screens_;
    std::set<std::string> atlasPictures_;
    std::set<std::string> styles_;
    bool stylesRead_ = false;
    std::set<std::string> fontsUsed_;

private:
    std::vector<Scope> scopes_;  // scopes_[0] is global/
    std::vector<Reference> references_;

    friend class SceneWalker;
};
