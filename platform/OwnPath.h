#pragma once
#include <string>

// This program's own file, from /proc/self/exe: the real file whatever argv[0] says.
// Empty when it cannot be read.
std::string OwnExecutablePath();

// The directory of that file ("." when it cannot be read).
std::string OwnDirectory();
