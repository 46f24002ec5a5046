#pragma once

#include <string>

#include "core/Array.h"
#include "core/String.h"

// Where content lives on disk. Resource names and the folder texts built
// from them keep their bytes (backslashes included); only when a text
// becomes a disk path is every backslash turned into '/'.
namespace ResourcePaths {

// Folder of the running program (from /proc/self/exe), without a trailing
// separator.
String exeDir();
// exeDir cut before its own last separator.
String exeParent();
// Runs the game of another folder laid out like the program's own: the
// bundles in `gameFolder`/bin, loose content in `gameFolder`/res. The folder
// is taken as given (make it absolute first: the game changes its working
// folder).
void useGameFolder(const String& gameFolder);
// Tests point both at a folder of their own; an empty text restores the
// program's real folder.
void setExeDirForTesting(const String& dir);

// Process-wide search paths ("/" + bundle + "/" + folder), in registration
// order. Appending never removes anything.
void addSearchPath(const String& entry);
Array<String> searchPaths();
// Tests start from an empty list.
void clearSearchPathsForTesting();

// The disk form of a name or path: every backslash becomes '/'.
std::string toDiskPath(const std::string& text);

}  // namespace ResourcePaths
