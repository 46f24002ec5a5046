#pragma once

#include <map>
#include <string>

// The reference pages as file name -> Markdown text, made from the
// description tables of the scene vocabulary, the script library and the
// file formats.
std::map<std::string, std::string> makeReferencePages();
