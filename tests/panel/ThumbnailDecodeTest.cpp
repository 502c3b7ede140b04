/*
 * Checks that the reduced-scale JPEG decode used for panel thumbnails gives a cell exactly the
 * bitmap it would cut from a full decode, and still keeps the picture's left and right sides. Test
 * photos come from a two-coloured bitmap encoded as JPEG, with FitRect as the reference size. It
 * also checks that the album browser decodes at full size until given a thumbnail box, and that
 * non-JPEG bytes throw EJpegError.
 */
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

#include "AlbumWriter.h"
#include "JpegDecoder.h"
#include "NormalThumbList.h"
#include "PanelHost.h"
#include "TestJpeg.h"
#include "Thumbnail.h"
#include "uBrowser.h"

namespace {

// Left half red, right half blue, so a shrunk copy shows whether it kept its sides.
TBitmap TwoColours(int w, int h)
{
    TBitmap b;
    b.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.Scanline(y)[x] = x < w / 2 ? 0xFFE02020u : 0xFF2020E0u;
    return b;
}

// Whatever the reduced-scale decoding does, a cell ends up with exactly the bitmap
// size it would have made from the photo's full-size decode.
TEST(ThumbnailDecode, CellGetsTheSizeItWouldCutFromTheFullPhoto)
{
    TThumbList list;
    list.resize(450, 215);
    list.SetThumbWidth(100);
    list.SetThumbHeight(100);
    TThumb& fromFull = list.AddThumb();
    TThumb& fromThumbnail = list.AddThumb();
    // The comparison with FitRect only means something if the cell's inner box is the same box
    // DecodeThumbnail is given.
    ASSERT_EQ(fromFull.InnerWidth(), PanelThumbnailBox);

    // Odd sizes, pairs one pixel apart, pictures smaller than the box and very thin ones where the
    // fit can round to nothing.
    const QSize sizes[] = {{1600, 1200}, {1601, 1201}, {1200, 1600}, {713, 535}, {712, 534},
                           {90, 90},     {60, 40},     {100, 3},     {2000, 9},  {89, 300}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height());
        const std::vector<uint8_t> jpeg = testjpeg::Encode(TwoColours(size.width(), size.height()));
        TBitmap full, thumbnail;
        DecodeJpeg(jpeg.data(), jpeg.size(), full);
        DecodeThumbnail(jpeg.data(), jpeg.size(), thumbnail, PanelThumbnailBox, PanelThumbnailBox);
        const TRect fit = FitRect(size.width(), size.height(), PanelThumbnailBox, PanelThumbnailBox);
        // An empty fit, for example 2000 x 9 in 89 x 89, has no size to compare, so only the cell
        // check below applies.
        if (!fit.IsEmpty()) {
            EXPECT_EQ(QSize(thumbnail.Width, thumbnail.Height), QSize(fit.Width(), fit.Height()));
        }
        fromFull.SetPicture(&full);
        fromThumbnail.SetPicture(&thumbnail);
        EXPECT_EQ(fromThumbnail.Bitmap().size(), fromFull.Bitmap().size());
        // Below 4 pixels wide, shrinking and JPEG smoothing may blend the two halves at the edges.
        if (!thumbnail.Empty() && thumbnail.Width >= 4) {
            const uint32_t left = thumbnail.Pixel(0, thumbnail.Height / 2);
            const uint32_t right = thumbnail.Pixel(thumbnail.Width - 1, thumbnail.Height / 2);
            EXPECT_GT((left >> 16) & 0xFF, left & 0xFF) << "red stays left";
            EXPECT_GT(right & 0xFF, (right >> 16) & 0xFF) << "blue stays right";
        }
    }
}

// The browser's thumbnails: the photo's own size until a box is set, then the cell's.
TEST(ThumbnailDecode, BrowserDecodesToItsThumbnailBox)
{
    QTemporaryDir dir;
    TAlbumParts parts;
    parts.Program.assign(100, 0x90);
    parts.Photos = {testjpeg::Encode(TwoColours(1600, 1200)), testjpeg::Encode(TwoColours(40, 60))};
    parts.Header = MakeHeader(1000, {});
    const std::vector<uint8_t> album = BuildAlbum(parts);
    const QString path = dir.filePath(QStringLiteral("album"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(album.data()), qint64(album.size()));
    file.close();

    TAlbumBrowser browser(path.toStdString(), 64, 48);
    ASSERT_TRUE(browser.Opened());
    TBitmap thumb;
    browser.GetThumbnail(0, &thumb);
    EXPECT_EQ(QSize(thumb.Width, thumb.Height), QSize(1600, 1200));
    browser.SetThumbnailBox(PanelThumbnailBox, PanelThumbnailBox);
    browser.GetThumbnail(0, &thumb);
    // 1600 x 1200 into 89 x 89: the width limits the fit, so the height is 1200 x 89 / 1600 =
    // 66.75, rounded to 67.
    EXPECT_EQ(QSize(thumb.Width, thumb.Height), QSize(89, 67));
    browser.GetThumbnail(1, &thumb);
    // Smaller than the box, so it is never enlarged.
    EXPECT_EQ(QSize(thumb.Width, thumb.Height), QSize(40, 60));
}

TEST(ThumbnailDecode, RefusesWhatIsNotAJpeg)
{
    const uint8_t junk[] = {'n', 'o', 't', ' ', 'a', ' ', 'j', 'p', 'e', 'g'};
    TBitmap bitmap;
    // These bytes do not begin with the JPEG start-of-image marker.
    EXPECT_THROW(DecodeThumbnail(junk, sizeof junk, bitmap, 89, 89), EJpegError);
}

} // namespace
