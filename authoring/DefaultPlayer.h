#pragma once
#include <string>

// The player an album is appended to unless the author picks another: the portable
// player, which plays on machines without any of our libraries; the plain player where
// a build has no portable one. Looked up beside the running program (see
// CompanionProgram); the path may name no file, which writing the album then reports.
std::string DefaultPlayer();
