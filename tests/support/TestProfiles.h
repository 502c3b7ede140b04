#pragma once
// Colour profiles made with Little CMS for tests and benchmarks, and a JPEG given one
// as cameras and phones embed it (one APP2 "ICC_PROFILE" segment after SOI).
#include <cstdint>
#include <lcms2.h>
#include <vector>

namespace testprofiles {

// The profile's bytes; closes it.
inline std::vector<uint8_t> Save(cmsHPROFILE p)
{
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(p, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(p, bytes.data(), &size);
    cmsCloseProfile(p);
    return bytes;
}

// An RGB profile of the given primaries (red, green, blue: x, y each) with D65 white and
// sRGB's curve.
inline std::vector<uint8_t> WithSrgbCurve(const double (&xy)[6])
{
    const cmsCIExyY white{0.3127, 0.3290, 1};
    const cmsCIExyYTRIPLE primaries{{xy[0], xy[1], 1}, {xy[2], xy[3], 1}, {xy[4], xy[5], 1}};
    const double curve[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* trc = cmsBuildParametricToneCurve(nullptr, 4, curve);
    cmsToneCurve* three[3] = {trc, trc, trc};
    cmsHPROFILE p = cmsCreateRGBProfile(&white, &primaries, three);
    cmsFreeToneCurve(trc);
    return Save(p);
}

// Display P3 as phones write it.
inline std::vector<uint8_t> DisplayP3() { return WithSrgbCurve({0.680, 0.320, 0.265, 0.690, 0.150, 0.060}); }

inline std::vector<uint8_t> Srgb() { return Save(cmsCreate_sRGBProfile()); }

inline std::vector<uint8_t> WithIcc(std::vector<uint8_t> jpeg, const std::vector<uint8_t>& icc)
{
    std::vector<uint8_t> app2 = {0xFF, 0xE2, uint8_t((icc.size() + 16) >> 8), uint8_t(icc.size() + 16)};
    const char tag[] = "ICC_PROFILE";
    app2.insert(app2.end(), tag, tag + 12);
    app2.push_back(1), app2.push_back(1); // piece 1 of 1
    app2.insert(app2.end(), icc.begin(), icc.end());
    jpeg.insert(jpeg.begin() + 2, app2.begin(), app2.end());
    return jpeg;
}

} // namespace testprofiles
