/*
 * Sizes the canvas's image once, at construction; its pixels start at 0.
 */
#include "Canvas.h"

TCanvas::TCanvas(int32_t width, int32_t height)
{
    m_image.SetSize(width, height);
}
