#pragma once
#include <string>

// The player that a new album is appended to when the author names none. The one place
// that chooses it, for `quillane-album create` and the album maker alike.
std::string DefaultPlayerPath();
