#pragma once

#include <string>

#include "platform/window/NativePlatform.h"

// The remembered window settings live in a small text file of "Name=value"
// lines (signed 32-bit decimal values) in the per-user configuration folder.

// Folder for a settings key path such as "Software\Company\Game": the key's
// components after a leading "Software" become sub-folders of
// $XDG_CONFIG_HOME (else ~/.config). Empty when no base folder is known.
std::string settingsDirectoryFor(const char* keyPath);

// Parses the file text. Only complete lines (ending in a newline) with a
// name, '=' and a whole signed 32-bit decimal number count; anything else is
// skipped, so a damaged value reads as a missing one.
SettingsValues parseSettingsText(const std::string& text);
std::string formatSettingsText(const SettingsValues& values);

// False when the file is missing or cannot be read.
bool readSettingsFile(const std::string& path, SettingsValues& out);
// Writes the whole file to a temporary file beside it and renames it over
// the old one, creating the folders first. False on any failure; the old
// file is then left as it was.
bool writeSettingsFile(const std::string& path, const SettingsValues& values);
