#pragma once

#include <string>
#include <vector>

// One finding of the content checker, printed as "file:line: error: text".
struct Diagnostic {
    enum Severity { Warning, Error };
    Severity severity = Error;
    std::string file;  // as the maker finds it: a path in the game folder or bundle:name
    int line = 0;      // 0 when the finding is about the whole file
    std::string message;
};

using Diagnostics = std::vector<Diagnostic>;
