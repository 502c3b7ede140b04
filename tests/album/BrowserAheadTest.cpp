// Opening the album on a worker while the toolkit starts: the browser handed over is the
// one opening it on the spot gives, a wrong guess hands over nothing, and what opening
// meets (a damaged photo, a stop) reaches the caller as it would have.
#include <gtest/gtest.h>

#include "AlbumTestUtil.h"
#include "AlbumWriter.h"
#include "BrowserAhead.h"
#include "JpegDecoder.h"

namespace {

using TSize = TBrowserAhead::TSize;

std::string WriteAlbum(const TTempDir& dir, std::vector<std::vector<uint8_t>> photos)
{
    TAlbumParts parts;
    parts.Program = FakeProgram();
    parts.Photos = std::move(photos);
    parts.Header = MakeHeader(1500, {});
    const std::string path = dir / "album.exe";
    WriteBytes(path, BuildAlbum(parts));
    return path;
}

} // namespace

TEST(BrowserAhead, HandsOverTheBrowserOnlyForTheGuessedSize)
{
    TTempDir dir;
    const std::string path = WriteAlbum(dir, {SolidJpeg(0xFFFF0000, 64, 48), SolidJpeg(0xFF00FF00)});
    const TAlbumBrowser direct(path, 40, 20);
    ASSERT_TRUE(direct.Opened());

    struct TCase {
        const char* what;
        TSize guess, screen;
        bool handedOver;
    };
    const TCase cases[] = {
        {"right guess", {40, 20}, {40, 20}, true},
        {"other width", {41, 20}, {40, 20}, false},
        {"other height", {40, 21}, {40, 20}, false},
        {"no guess", {0, 0}, {40, 20}, false},
    };
    for (const TCase& c : cases) {
        TBrowserAhead ahead(path, [&] { return c.guess; }, [] { return false; });
        std::unique_ptr<TAlbumBrowser> browser = ahead.Take(c.screen);
        ASSERT_EQ(browser != nullptr, c.handedOver) << c.what;
        if (browser) {
            EXPECT_TRUE(browser->Opened()) << c.what;
            EXPECT_EQ(browser->PhotoCount(), 2) << c.what;
            EXPECT_EQ(browser->ScreenBitmap().Width, 40) << c.what;
            EXPECT_EQ(browser->ScreenBitmap().Pixels, direct.ScreenBitmap().Pixels) << c.what;
        }
        EXPECT_EQ(ahead.Take(c.screen), nullptr) << c.what << ": handed over twice";
    }
}

TEST(BrowserAhead, WhatOpeningMeetsReachesTheCaller)
{
    TTempDir dir;
    // Photo 0 is not a JPEG: opening the album fails with the decoder's message.
    const std::string damaged = WriteAlbum(dir, {std::vector<uint8_t>(300, 0x42)});
    std::string expected;
    try {
        TAlbumBrowser direct(damaged, 40, 20);
    } catch (const std::exception& e) {
        expected = e.what();
    }
    ASSERT_FALSE(expected.empty());
    {
        TBrowserAhead ahead(damaged, [] { return TSize{40, 20}; }, [] { return false; });
        try {
            ahead.Take({40, 20});
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
    // The same album for another size: the error is left for the caller's own open.
    {
        TBrowserAhead ahead(damaged, [] { return TSize{40, 20}; }, [] { return false; });
        EXPECT_EQ(ahead.Take({80, 40}), nullptr);
    }
    // The program asked to stop: the decode gives up, as on the main thread.
    const std::string album = WriteAlbum(dir, {SolidJpeg(0xFF0000FF, 640, 480)});
    {
        TBrowserAhead ahead(album, [] { return TSize{320, 240}; }, [] { return true; });
        EXPECT_THROW(ahead.Take({320, 240}), EJpegCancelled);
    }
    // Never taken (the program ends before its window): the worker is told to end and
    // joined, wherever it is.
    for (const bool guessed : {false, true}) {
        TBrowserAhead ahead(album, [&] { return guessed ? TSize{320, 240} : TSize{}; }, [] { return false; });
    }
}
