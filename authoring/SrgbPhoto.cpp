/*
 * Converts a decoded photo into an opaque 8-bit sRGB bitmap, using Little CMS. SourceProfile picks
 * the photo's profile, from its ICC data or else from its primaries. It drops that profile when it
 * does not fit the samples, or when IsSrgbLike finds it renders as sRGB within one step; with no
 * profile the samples are copied as sRGB. ToSrgb uses a direct 8-bit transform for opaque 8-bit
 * RGB or grey samples; otherwise it widens samples to 16 bits, composes them on black and
 * transforms or rounds each row. ShowsAsSrgb applies the same sRGB test to raw ICC bytes.
 */
#include "SrgbPhoto.h"

#include <lcms2.h>
#include <memory>
#include <string>

#include "AuthoringError.h"

namespace {

struct TProfileClose {
    void operator()(void* p) const { cmsCloseProfile(p); }
};
using TProfile = std::unique_ptr<void, TProfileClose>;
struct TTransformDelete {
    void operator()(void* t) const { cmsDeleteTransform(t); }
};
using TTransform = std::unique_ptr<void, TTransformDelete>;

// The sRGB test and both conversions share this intent and flag, so a profile is judged by the
// mapping the conversion would apply.
constexpr cmsUInt32Number Intent = INTENT_RELATIVE_COLORIMETRIC;
constexpr cmsUInt32Number Flags = cmsFLAGS_BLACKPOINTCOMPENSATION;

TProfile Srgb() { return TProfile(cmsCreate_sRGBProfile()); }

// sRGB's curve: 2.4 with a linear toe.
TProfile FromPrimaries(const double* xy)
{
    // xy holds red, green and blue x and y in that order, then the white point's x and y; every Y
    // is set to 1.
    const cmsCIExyY white{xy[6], xy[7], 1.0};
    const cmsCIExyYTRIPLE primaries{{xy[0], xy[1], 1.0}, {xy[2], xy[3], 1.0}, {xy[4], xy[5], 1.0}};
    // Little CMS curve type 4 is Y = (aX + b)^g for X >= d and Y = cX below d; the five values are
    // g, a, b, c, d in that order.
    const double curve[5] = {2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045};
    cmsToneCurve* trc = cmsBuildParametricToneCurve(nullptr, 4, curve);
    cmsToneCurve* three[3] = {trc, trc, trc};
    TProfile p(cmsCreateRGBProfile(&white, &primaries, three));
    cmsFreeToneCurve(trc);
    return p;
}

// Accepts a difference of one per byte, so rounding inside a transform does not make an sRGB
// profile count as different.
bool Near(const uint8_t* a, const uint8_t* b, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (std::abs(int(a[i]) - int(b[i])) > 1)
            return false;
    return true;
}

// Whether the profile maps colours to sRGB's own values within one step: tried on a
// grid through the whole cube (or every grey).
bool IsSrgbLike(void* profile)
{
    const TProfile srgb = Srgb();
    const bool grey = cmsGetColorSpace(profile) == cmsSigGrayData;
    TTransform t(cmsCreateTransform(profile, grey ? TYPE_GRAY_8 : TYPE_RGB_8, srgb.get(), TYPE_RGB_8, Intent, Flags));
    if (!t)
        return true; // left aside
    // Grey tries all 256 levels, each expected back as three equal bytes. Colour tries 18 steps
    // per channel (0, 15, ... 255, as 255 = 15 x 17), 5,832 triples, each expected back unchanged.
    std::vector<uint8_t> in, want;
    if (grey) {
        for (int v = 0; v < 256; ++v)
            in.push_back(uint8_t(v)), want.insert(want.end(), 3, uint8_t(v));
    } else {
        for (int r = 0; r < 256; r += 15)
            for (int g = 0; g < 256; g += 15)
                for (int b = 0; b < 256; b += 15)
                    in.insert(in.end(), {uint8_t(r), uint8_t(g), uint8_t(b)});
        want = in;
    }
    std::vector<uint8_t> out(want.size());
    cmsDoTransform(t.get(), in.data(), out.data(), cmsUInt32Number(grey ? in.size() : in.size() / 3));
    return Near(out.data(), want.data(), out.size());
}

// The profile the samples are in, when it is not sRGB and fits them.
TProfile SourceProfile(const TSourcePhoto& photo, bool& greyProfile)
{
    greyProfile = false;
    TProfile p;
    // ICC data is preferred over primaries; with neither, no profile results and the photo is
    // taken as sRGB.
    if (!photo.Colour.Icc.empty())
        p.reset(cmsOpenProfileFromMem(photo.Colour.Icc.data(), cmsUInt32Number(photo.Colour.Icc.size())));
    else if (photo.Colour.HasPrimaries)
        p = FromPrimaries(photo.Colour.Primaries);
    if (!p)
        return p;
    const cmsColorSpaceSignature space = cmsGetColorSpace(p.get());
    greyProfile = space == cmsSigGrayData;
    // A grey profile fits only one- or two-channel samples. A profile that renders as sRGB is
    // dropped as well, so sRGB photos skip conversion.
    const bool fits = space == cmsSigRgbData || (greyProfile && photo.Channels <= 2);
    if (!fits || IsSrgbLike(p.get()))
        p.reset();
    return p;
}

} // namespace

bool ShowsAsSrgb(const std::vector<uint8_t>& icc)
{
    if (icc.empty())
        return true;
    TProfile p(cmsOpenProfileFromMem(icc.data(), cmsUInt32Number(icc.size())));
    if (!p)
        return true;
    const cmsColorSpaceSignature space = cmsGetColorSpace(p.get());
    if (space != cmsSigRgbData && space != cmsSigGrayData)
        return true;
    return IsSrgbLike(p.get());
}

TBitmap ToSrgb(const TSourcePhoto& photo)
{
    TBitmap out;
    // The pixel count is multiplied in size_t, so large photos do not overflow 32 bits. A failed
    // allocation becomes an error that names the size.
    try {
        out.Width = photo.Width, out.Height = photo.Height;
        out.Pixels = NewPixels(size_t(photo.Width) * size_t(photo.Height));
    } catch (const std::bad_alloc&) {
        throw EAuthoringError("a photo of " + std::to_string(photo.Width) + " x " + std::to_string(photo.Height) +
                              " pixels is too large for the memory left");
    }
    bool greyProfile = false;
    const TProfile source = SourceProfile(photo, greyProfile);
    const TProfile srgb = Srgb();
    const int channels = photo.Channels;
    const size_t w = size_t(photo.Width);
    // Opaque 8-bit photos (most JPEGs, HEICs) go through Little CMS as they are, where
    // it takes its fast path for matrix profiles; the rest as 16-bit values on black.
    if (source && photo.Bits == 8 && (channels == 3 || (channels == 1 && greyProfile))) {
        const TTransform direct(cmsCreateTransform(source.get(), greyProfile ? TYPE_GRAY_8 : TYPE_RGB_8, srgb.get(),
                                                   TYPE_BGRA_8, Intent, Flags));
        if (direct) {
            for (int32_t y = 0; y < photo.Height; ++y) {
                uint32_t* o = out.Scanline(y);
                cmsDoTransform(direct.get(), photo.Samples.data() + size_t(y) * w * size_t(channels), o,
                               cmsUInt32Number(w));
                // Makes each pixel opaque, whatever the transform left in the alpha byte.
                for (size_t x = 0; x < w; ++x)
                    o[x] |= 0xFF000000u;
            }
            return out;
        }
    }
    // Also reached when the direct transform could not be built. If this transform fails too, it
    // stays empty and the samples are used as sRGB.
    TTransform transform;
    if (source)
        transform.reset(cmsCreateTransform(source.get(), greyProfile ? TYPE_GRAY_16 : TYPE_RGB_16, srgb.get(),
                                           TYPE_BGRA_8, Intent, Flags));

    const bool alpha = channels == 2 || channels == 4;
    const int colours = alpha ? channels - 1 : channels;
    // Without a transform the row always holds three colours, so grey samples are spread to RGB:
    // when colours is 1, every c reads sample 0.
    const int outColours = transform && greyProfile ? 1 : 3;
    std::vector<uint16_t> row(w * size_t(outColours));
    for (int32_t y = 0; y < photo.Height; ++y) {
        const size_t first = size_t(y) * w * size_t(channels);
        auto sample = [&](size_t i) -> uint32_t {
            // 8-bit samples are scaled by 257, so 255 becomes 65535 and matches the 16-bit range.
            return photo.Bits == 16 ? reinterpret_cast<const uint16_t*>(photo.Samples.data())[first + i]
                                    : uint32_t(photo.Samples[first + i]) * 257u;
        };
        // 16-bit values, on black.
        for (size_t x = 0; x < w; ++x) {
            const size_t at = x * size_t(channels);
            const uint32_t a = alpha ? sample(at + size_t(colours)) : 65535u;
            for (int c = 0; c < outColours; ++c) {
                uint32_t v = sample(at + size_t(colours == 1 ? 0 : c));
                // Premultiplying straight alpha is composing on black. For example, v = 65535 at a
                // = 32768 gives (65535 x 32768 + 32767) / 65535 = 32768. The product stays below
                // 2^32 even for 65535 x 65535.
                if (alpha && !photo.Premultiplied)
                    v = (v * a + 32767u) / 65535u;
                // Capping a colour at its alpha keeps it within what a premultiplied pixel can
                // hold; opaque pixels have a = 65535 and are left unchanged.
                row[x * size_t(outColours) + size_t(c)] = uint16_t(std::min(v, a));
            }
        }
        uint32_t* o = out.Scanline(y);
        if (transform) {
            cmsDoTransform(transform.get(), row.data(), o, cmsUInt32Number(w));
            for (size_t x = 0; x < w; ++x)
                o[x] |= 0xFF000000u;
        } else {
            for (size_t x = 0; x < w; ++x) {
                const uint16_t* s = &row[x * 3];
                // Rounds 16 bits to 8: 65535 gives 255, and 32896 (128 x 257) gives 128.
                auto to8 = [](uint32_t v) { return (v * 255u + 32767u) / 65535u; };
                o[x] = 0xFF000000u | to8(s[0]) << 16 | to8(s[1]) << 8 | to8(s[2]);
            }
        }
    }
    return out;
}
