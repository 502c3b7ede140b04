#include "FitPhoto.h"

#include "MulDiv.h"

TRect LetterboxRect(int32_t sw, int32_t sh, int32_t tw, int32_t th)
{
    int32_t w = sw, h = sh;
    if (sw != tw) {
        w = tw;
        h = MulDiv(sh, tw, sw);
    }
    if (h > th) {
        w = MulDiv(w, th, h);
        h = th;
    }
    const auto left = int32_t((uint32_t(tw) - uint32_t(w)) >> 1);
    const auto top = int32_t((uint32_t(th) - uint32_t(h)) >> 1);
    return Rect(left, top, left + w, top + h);
}

void FitPhoto(const TPicture& photo, TBitmap& target)
{
    TBitmap32 p, f;
    p.StretchFilter = sfLinear;
    p.LoadFromPicture(photo);
    const TRect r = LetterboxRect(p.Width(), p.Height(), target.Width, target.Height);
    f.Resize(target.Width, target.Height);
    p.StretchTo(f, r);
    f.ExportToBitmap(target);
}
