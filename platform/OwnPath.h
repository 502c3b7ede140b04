#pragma once
#include <string>

// This program's own file, from /proc/self/exe: the real file whatever argv[0] says.
// Empty when it cannot be read.
std::string OwnExecutablePath();

// The directory of that file ("." when it cannot be read).
std::string OwnDirectory();

// A program of ours that this one calls: beside it in a build tree, in ../lib/quillane
// from its directory when installed. Empty when it is in neither place.
std::string CompanionProgram(const std::string& name);
