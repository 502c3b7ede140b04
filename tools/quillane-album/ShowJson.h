#pragma once
// The show section in the tool's JSON form, read by `create --show` and written by
// `info --json` under "show":
//   {"photos": [{"hold_ms": 4000, "motion": "auto" | "none" |
//                {"from": [x, y, w, h], "to": [x, y, w, h], "easing": "linear" | "ease-in-out"},
//                "caption": {"text": "...", "place": "bottom" | "top", "size": 0.05},
//                "name": "IMG_0001.JPG"}, ...],
//    "fit_to_music": false, "music_name": "song.mid"}
// One entry per photo in album order; a key left out means the default (the album's
// interval, the motion given to create, no caption, bottom, 0.05 of the screen's
// height, linear); the writer leaves defaults out the same way.
#include <string>

#include "ShowSection.h"

// Parses `text`, the contents of the show file `fileName`, for an album of photoCount
// photos whose motion, where an entry sets none, is `motion`. EToolError naming the file
// and the entry when the JSON is bad or a value is out of bounds.
TShowSection ShowFromJson(const std::string& fileName, const std::string& text, size_t photoCount,
                          TMotionKind motion);

// The section as one JSON object on one line.
std::string ShowToJson(const TShowSection& show);
