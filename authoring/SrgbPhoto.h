#pragma once
#include <cstdint>
#include <vector>

#include "Bitmap.h"
#include "PhotoSource.h"

// Brings a decoded photo to what an album holds: 8-bit sRGB, opaque, with transparent
// parts put on black (the player's background; composed in the photo's own values, as
// viewers show such a photo on black). Colours described by a profile other than sRGB
// are converted with Little CMS, relative colorimetric with black point compensation:
// every colour that sRGB can show keeps its exact appearance (skin, greys, sky) and
// only the few outside are clipped to the nearest edge, where perceptual would dull
// the whole photo for them; the matrix profiles phones and cameras write (Display P3,
// Adobe RGB) carry no perceptual table anyway. 16-bit samples go into the conversion
// whole and are rounded to 8 bits once, at the end. A profile that does not fit the
// samples (CMYK, or grey on colour) or does not load is left aside: the photo is taken
// as sRGB, as a viewer without colour management would show it. The photo is not
// turned: that is the caller's. Throws EAuthoringError when memory runs out.
TBitmap ToSrgb(const TSourcePhoto& photo);

// True when the profile shows colours as sRGB does (any maker's sRGB profile): a
// photo carrying it is sRGB already. Also true for a profile that cannot be read or
// does not describe RGB or grey, which are left aside.
bool ShowsAsSrgb(const std::vector<uint8_t>& icc);
