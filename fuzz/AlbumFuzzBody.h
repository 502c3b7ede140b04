#pragma once
// What the fuzzer does with one input, shared with the regression test that replays
// every input the fuzzer ever crashed on: open the bytes as an album file, then walk
// it as the player does — photos fitted to a screen, thumbnails at their own size and
// shrunk to a cell, the moves, the transition picks. Errors the browser reports
// (EAlbumError, EJpegError) are the expected outcome for damaged input; anything else
// escaping is a fault and aborts. Then take it apart as extract does, which must never
// hand out more bytes of photos than the file holds, from photos that lie inside the
// file and share no byte (checked pair by pair here, against the reader's sorted check).
// A show section the reader accepts is written back to the very bytes it was read from,
// and gives every photo a hold of at least a tick.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <sys/mman.h>
#include <unistd.h>

#include "AlbumExtract.h"
#include "AlbumFile.h"
#include "Bitmap.h"
#include "JpegDecoder.h"
#include "ShowRules.h"
#include "ShowSection.h"
#include "uBrowser.h"

namespace fuzzalbum {

template <typename F>
inline void Expecting(F&& f)
{
    try {
        f();
    } catch (const EAlbumError&) {
    } catch (const EJpegError&) {
    } catch (const EShowSectionError& e) {
        std::fprintf(stderr, "an accepted show section cannot be written again: %s\n", e.what());
        std::abort();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unexpected error: %s\n", e.what());
        std::abort();
    }
}

inline void Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

inline void ExtractAlbum(const std::string& path, size_t size)
{
    Expecting([&] {
        const TAlbumFile file(path);
        const TAlbumContents album = ReadAlbum(file);
        if (!album.Opened)
            return;
        if (album.Show) {
            const std::vector<uint8_t> again = SerializeShowSection(*album.Show);
            uint8_t trailer[8];
            file.ReadExact(file.Size() - 8, trailer, 8, "the trailer");
            const uint64_t header = uint64_t(trailer[0]) | uint64_t(trailer[1]) << 8 | uint64_t(trailer[2]) << 16 |
                                    uint64_t(trailer[3]) << 24;
            if (again.size() > header || file.ReadExact(header - again.size(), again.size(), "the section") != again)
                Fail("an accepted show section does not write back to its own bytes");
            for (int32_t i = 0; i < int32_t(album.Photos.size()); ++i)
                if (PhotoHoldTicks(&*album.Show, album.Header.Interval, i) < 1)
                    Fail("a photo of the show section holds for no tick");
        }
        const std::vector<TAlbumPart> parts = AlbumParts(file, album);
        for (size_t i = 0; i < album.Photos.size(); ++i) {
            const TPhotoEntry& a = album.Photos[i];
            if (a.Size && uint64_t(a.Offset) + a.Size > size)
                Fail("a photo of an opened album reaches past the file's end");
            for (size_t j = 0; j < i; ++j) {
                const TPhotoEntry& b = album.Photos[j];
                if (a.Size && b.Size && a.Offset < uint64_t(b.Offset) + b.Size && b.Offset < uint64_t(a.Offset) + a.Size)
                    Fail("two photos of an opened album share bytes");
            }
        }
        uint64_t photoBytes = 0, musicBytes = 0;
        for (const TAlbumPart& part : parts)
            CopyAlbumPart(file, part, [&](const uint8_t*, size_t n) { (part.Music ? musicBytes : photoBytes) += n; });
        if (photoBytes > size || musicBytes > size)
            Fail("extract handed out more bytes than the album file holds");
    });
}

inline void ExerciseAlbum(const uint8_t* data, size_t size)
{
    // The browser reads a file by name: an anonymous in-memory file keeps the disk out.
    const int fd = memfd_create("album", 0);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) {
            close(fd);
            return;
        }
        done += size_t(n);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    Expecting([&] {
        TAlbumBrowser browser(path, 48, 32);
        if (!browser.Opened())
            return;
        const int32_t count = browser.PhotoCount();
        const int32_t walk = count < 4 ? count : 4;
        for (int32_t i = 0; i < walk; ++i) {
            Expecting([&] { browser.GoTo(i); });
            Expecting([&] {
                TBitmap thumb;
                browser.GetThumbnail(i, &thumb);
            });
        }
        browser.SetThumbnailBox(20, 20);
        for (int32_t i = 0; i < walk; ++i)
            Expecting([&] {
                TBitmap thumb;
                browser.GetThumbnail(i, &thumb, i % 2 ? 8 : 1);
            });
        for (int k = 0; k < 3; ++k) {
            browser.NextEffect();
            Expecting([&] { browser.Advance(); });
        }
        Expecting([&] { browser.Last(); });
        Expecting([&] { browser.First(); });
        TBitmap copy;
        browser.CopyCurrentTo(&copy);
    });
    ExtractAlbum(path, size);
    close(fd);
}

} // namespace fuzzalbum
