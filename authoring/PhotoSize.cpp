/*
 * Parses the album's photo-size setting and fits photo dimensions and bitmaps inside it.
 * ParsePhotoSize accepts "original" or two sides joined by x, X or ×. SizeInside keeps a size that
 * fits and otherwise takes the letterbox rectangle inside the box. ScaleInside scales a bitmap to
 * that size with FitPhoto and cuts away any bar that rounding leaves.
 */
#include "PhotoSize.h"

#include <stdexcept>

#include "FitPhoto.h"
#include "TBitmap32.h"

TPhotoSize ParsePhotoSize(const std::string& text)
{
    if (text == "original")
        return {};
    const std::string times[] = {"x", "X", "\u00d7"};
    for (const std::string& t : times) {
        const size_t at = text.find(t);
        if (at == std::string::npos)
            continue;
        auto side = [&](const std::string& digits) {
            // At most five digits keeps std::stoi from overflowing. -1 marks a bad side, which the
            // range check then refuses.
            if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
                return -1;
            return std::stoi(digits);
        };
        // "1920x1080" splits at the first x into 1920 and 1080. Text around the separator, such as
        // spaces, fails as a non-digit.
        const int w = side(text.substr(0, at)), h = side(text.substr(at + t.size()));
        if (w >= 16 && h >= 16 && w <= 65535 && h <= 65535)
            return {w, h};
        // Only the first separator kind that appears is tried; a failed parse throws rather than
        // trying X or × next.
        break;
    }
    throw std::invalid_argument("'" + text + "' is not a photo size: give WIDTHxHEIGHT, like 1920x1080 (sides 16 to "
                                "65535), or original");
}

TPhotoSize SizeInside(int32_t width, int32_t height, const TPhotoSize& box)
{
    if (box.Holds(width, height))
        return {width, height};
    const TRect r = LetterboxRect(width, height, box.Width, box.Height);
    // Each side is kept at least 1, so a very thin photo never scales to zero pixels.
    return {std::max(1, r.Right - r.Left), std::max(1, r.Bottom - r.Top)};
}

TBitmap ScaleInside(TBitmap bitmap, const TPhotoSize& box)
{
    const TPhotoSize size = SizeInside(bitmap.Width, bitmap.Height, box);
    if (size.Width == bitmap.Width && size.Height == bitmap.Height)
        return bitmap;
    const TBitmapPicture picture(bitmap);
    // The frame is the photo's own new shape, so the fit leaves no bar; should rounding
    // leave one of a pixel, the photo is cut out of the frame.
    const TBitmap frame = FitPhoto(picture, size.Width, size.Height);
    const TRect r = LetterboxRect(bitmap.Width, bitmap.Height, size.Width, size.Height);
    // When the letterbox fills the whole frame, the scaled frame is already the result; otherwise
    // only the rectangle r is copied out.
    if (r.Left == 0 && r.Top == 0 && r.Right == size.Width && r.Bottom == size.Height)
        return frame;
    TBitmap cut;
    cut.Width = r.Right - r.Left, cut.Height = r.Bottom - r.Top;
    cut.Pixels = NewPixels(size_t(cut.Width) * size_t(cut.Height));
    for (int32_t y = 0; y < cut.Height; ++y)
        std::copy_n(frame.Scanline(r.Top + y) + r.Left, cut.Width, cut.Scanline(y));
    return cut;
}
