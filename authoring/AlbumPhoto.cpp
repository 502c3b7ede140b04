/*
 * Turns a photo's bytes into what the album stores, an upright sRGB JPEG within the plan's photo
 * size. A JPEG that already fits and shows as sRGB is only turned upright. Any other photo is
 * decoded, converted to sRGB, turned, scaled and re-encoded by EncodeAlbumJpeg.
 * EstimatedPhotoBytes predicts the stored size without converting.
 */
#include "AlbumPhoto.h"

#include <turbojpeg.h>

#include "AuthoringError.h"
#include "ExifReader.h"
#include "JpegDecoder.h"
#include "Orientation.h"
#include "PhotoSource.h"
#include "SrgbPhoto.h"

std::vector<uint8_t> EncodeAlbumJpeg(const TBitmap& bitmap, const std::string& what)
{
    tjhandle enc = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long jpegSize = 0;
    // Pitch 0 means rows are packed tight; pixels are read as BGRX, four bytes each.
    if (!enc || tjCompress2(enc, reinterpret_cast<const uint8_t*>(bitmap.Pixels.data()), bitmap.Width, 0,
                            bitmap.Height, TJPF_BGRX, &jpeg, &jpegSize, TJSAMP_444, AlbumJpegQuality, 0) != 0) {
        // The error text is taken before the handle is destroyed.
        const std::string why = tjGetErrorStr2(enc);
        tjFree(jpeg);
        if (enc)
            tjDestroy(enc);
        throw EAuthoringError(what + " cannot be encoded as a JPEG: " + why);
    }
    std::vector<uint8_t> result(jpeg, jpeg + jpegSize);
    tjFree(jpeg);
    tjDestroy(enc);
    return result;
}

std::vector<uint8_t> AlbumPhotoBytes(const uint8_t* data, size_t size, const std::string& what,
                                     const TPhotoSize& photoSize, int64_t maxPixels)
{
    if (PhotoKindOf(data, size) == TPhotoKind::Jpeg) {
        TJpegSize pixels;
        try {
            pixels = ReadJpegSize(data, size);
        } catch (const EJpegError& e) {
            throw EAuthoringError(what + " cannot be used: " + e.what());
        }
        if (int64_t(pixels.Width) * pixels.Height > maxPixels)
            throw EAuthoringError(TooManyPixels(what, pixels.Width, pixels.Height, maxPixels));
        const int orientation = ExifOrientation(data, size);
        // Orientations 5 to 8 swap the shown width and height. A 4000 x 3000 photo tagged 6 shows
        // as 3000 x 4000, so the check is Holds(3000, 4000).
        const bool lying = orientation >= 5 && orientation <= 8;
        const bool fits = lying ? photoSize.Holds(pixels.Height, pixels.Width)
                                : photoSize.Holds(pixels.Width, pixels.Height);
        if (fits && ShowsAsSrgb(JpegIccProfile(data, size)))
            return UprightJpeg(data, size, what.c_str());
    }
    // One full-size copy at a time besides the source while it is converted.
    TBitmap pixels;
    int orientation = 1;
    {
        const TSourcePhoto source = DecodePhoto(data, size, what, maxPixels);
        orientation = source.Orientation;
        pixels = ToSrgb(source);
    }
    // Orientation 1 is already upright; values outside 2 to 8 are left as they are.
    if (orientation >= 2 && orientation <= 8)
        pixels = TurnUpright(pixels, orientation);
    return EncodeAlbumJpeg(ScaleInside(std::move(pixels), photoSize), what);
}

uint64_t EstimatedPhotoBytes(const TPhotoFacts& facts, uint64_t fileBytes, const TPhotoSize& photoSize)
{
    // An unreadable photo, or an sRGB JPEG that already fits, is estimated as its file size.
    if (facts.Kind == TPhotoKind::Unknown || facts.Width <= 0 || facts.Height <= 0 ||
        (facts.SrgbJpeg && photoSize.Holds(facts.Width, facts.Height)))
        return fileBytes;
    const TPhotoSize stored = SizeInside(facts.Width, facts.Height, photoSize);
    // The estimate is pixels times bits per pixel, divided by 8 to give bytes. A photo scaled to
    // 2000 x 1500 gives 3,000,000 × AlbumJpegBitsPerPixel / 8.
    return uint64_t(double(stored.Width) * double(stored.Height) * AlbumJpegBitsPerPixel / 8);
}
