#include "Bitmap.h"

void TBitmap::SetSize(int32_t width, int32_t height)
{
    if (width < 1 || height < 1) {
        width = 0;
        height = 0;
    }
    std::vector<uint32_t> pixels(size_t(width) * size_t(height), 0u);
    Pixels.swap(pixels);
    Width = width;
    Height = height;
}
