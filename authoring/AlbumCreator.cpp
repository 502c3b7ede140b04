/*
 * Builds an album file from a plan in two passes. The first pass validates every setting, reads
 * and converts each photo, keeps converted bytes in a spool, and sums the album's final size. The
 * second pass streams the player, each photo, the music and the tail through TAlbumWriter into a
 * TAtomicFile. The part-file becomes `out` only at Commit, so any throw or cancel before then
 * leaves nothing behind.
 */
#include "AlbumCreator.h"

#include <memory>

#include "AlbumPhoto.h"
#include "AlbumProgram.h"
#include "AlbumWriter.h"
#include "AtomicFile.h"
#include "AuthoringError.h"
#include "FileLimits.h"
#include "JpegDecoder.h"
#include "MusicCheck.h"
#include "PhotoSpool.h"
#include "PlayerCheck.h"
#include "RegularFile.h"

namespace {

// A photo checked and ready: a turned or converted photo waits in the spool, others are
// read again (byte for byte) while writing.
struct TPhoto {
    std::string path;
    // Bytes the album will store for this photo: the converted copy's size when there is one, else
    // the file's own.
    uint64_t size = 0;
    bool spooled = false;
    // Offset that spool->Put returned, used to read the bytes back while writing.
    uint64_t spoolAt = 0;
};

void CheckCancel(const std::atomic<bool>* cancel)
{
    // A null flag means the build cannot be cancelled; it is only looked at between steps, never
    // mid-photo.
    if (cancel && cancel->load())
        throw ECreateCancelled();
}

// A motion's rectangles lie in the photo as it is shown: upright.
void CheckMotionFits(const TPhotoMotion& motion, const TJpegSize& upright, const std::string& path, size_t page)
{
    // Only Custom motions carry rectangles to check.
    if (motion.Kind != TMotionKind::Custom)
        return;
    // Sums are widened to 64 bits so X + W cannot wrap. For example, X 3000 and W 1100 on a
    // 4000-pixel-wide photo give 4100, which is over 4000 and throws.
    for (const auto& [r, which] : {std::pair{motion.From, "from"}, std::pair{motion.To, "to"}})
        if (uint64_t(r.X) + r.W > uint64_t(upright.Width) || uint64_t(r.Y) + r.H > uint64_t(upright.Height))
            throw EAuthoringError("photo " + path + " (page " + std::to_string(page) + "): the motion's " + which +
                                  " rectangle [" + std::to_string(r.X) + ", " + std::to_string(r.Y) + ", " +
                                  std::to_string(r.W) + ", " + std::to_string(r.H) + "] reaches past the photo's " +
                                  std::to_string(upright.Width) + " x " + std::to_string(upright.Height) + " pixels");
}

} // namespace

TCreateResult CreateAlbum(const TAlbumPlan& plan, const std::string& out, const TCreateProgressFn& progress,
                          const std::atomic<bool>* cancel, IPartFileWatch* watch)
{
    // `total` is captured by reference and grows while checking, but progress passes it only in
    // the Writing stage, when it is final; Checking reports 0.
    uint64_t total = 0;
    auto report = [&](TCreateProgress::TStage stage, size_t done) {
        if (progress)
            progress(TCreateProgress{stage, done, plan.Photos.size(),
                                     stage == TCreateProgress::Writing ? total : 0});
    };
    if (out.empty())
        throw EAuthoringError("no file was named to write the album to");
    if (plan.Photos.empty())
        throw EAuthoringError("no photos given");
    if (plan.Photos.size() > MaxAlbumPhotos)
        throw EAuthoringError("an album holds at most 65535 photos, " + std::to_string(plan.Photos.size()) +
                              " were given");
    if (plan.Effects.size() > 255)
        throw EAuthoringError("an album holds at most 255 effect entries, the list has " +
                         std::to_string(plan.Effects.size()));
    for (const uint8_t id : plan.Effects)
        if (id < 1 || id > 35)
            throw EAuthoringError("unknown effect id " + std::to_string(id) + " (ids are 1 to 35)");
    for (const uint8_t order : {plan.PhotoOrder, plan.EffectOrder})
        if (order != poRandom && order != poForward && order != poBackward)
            throw EAuthoringError("unknown order " + std::to_string(order) + " (use forward, backward or random)");

    // A copy, so empty names can be filled in without touching the caller's plan.
    std::optional<TShowSection> show = plan.Show;
    std::vector<uint8_t> section; // serialized only to learn its size; the writer checks it again
    if (show) {
        if (show->Photos.size() != plan.Photos.size())
            throw EAuthoringError("the show settings name " + std::to_string(show->Photos.size()) +
                                  " photos, and the album has " + std::to_string(plan.Photos.size()));
        for (size_t i = 0; i < show->Photos.size(); ++i)
            if (show->Photos[i].Name.empty())
                show->Photos[i].Name = ShownName(plan.Photos[i]);
        if (show->MusicName.empty() && !plan.MusicPath.empty())
            show->MusicName = ShownName(plan.MusicPath);
        try {
            // Serialized here only so its size counts toward `total`, and so its errors surface
            // before any byte is written, as EAuthoringError.
            section = SerializeShowSection(*show);
        } catch (const EShowSectionError& e) {
            throw EAuthoringError(e.what());
        }
    }

    TMusicFacts music;
    if (!plan.MusicPath.empty())
        music = CheckMusic(plan.MusicPath);
    const std::string& musicExt = music.Extension;
    const uint64_t musicSize = music.Size;

    const std::string& player = plan.Player;
    CheckPlayer(player);
    // A portable player's soundfont goes only into albums with MIDI music.
    const uint64_t playerSize = AlbumProgramSize(player, music.Midi);

    // Every photo is checked before a byte is written.
    std::vector<TPhoto> photos(plan.Photos.size());
    std::unique_ptr<TPhotoSpool> spool; // made on the first photo that needs it
    // Starts from the fixed parts; each photo's stored size is added in the loop.
    total = playerSize + musicSize +
            AlbumTailSize(photos.size(), plan.Title.size(), plan.Description.size(), section.size());
    for (size_t i = 0; i < photos.size(); ++i) {
        CheckCancel(cancel);
        TPhoto& p = photos[i];
        p.path = plan.Photos[i];
        const std::vector<uint8_t> data = ReadWholeFile(p.path, "photo", MaxPhotoBytes);
        // An empty result means the file is stored byte for byte as read.
        const std::vector<uint8_t> converted =
            AlbumPhotoBytes(data.data(), data.size(), "photo " + p.path, plan.PhotoSize, MaxPhotoPixels);
        p.size = converted.empty() ? data.size() : converted.size();
        if (!converted.empty()) {
            // Made on demand in out's folder, so an album of photos that all fit needs no spool.
            if (!spool)
                spool = std::make_unique<TPhotoSpool>(FolderOf(out));
            p.spooled = true;
            p.spoolAt = spool->Put(converted);
        }
        if (show) {
            const std::vector<uint8_t>& stored = converted.empty() ? data : converted;
            // Checked against the stored bytes, which are upright, so rectangles are compared with
            // the photo as shown.
            CheckMotionFits(show->Photos[i].Motion, ReadJpegSize(stored.data(), stored.size()), p.path, i);
        }
        total += p.size;
        // Checked per photo, so an oversized album fails at the photo that crosses the limit
        // rather than after reading them all.
        if (total > MaxAlbumBytes)
            throw EAuthoringError("the album would pass 4 GiB (at photo " + p.path +
                                  "), the most its offsets can address");
        report(TCreateProgress::Checking, i + 1);
    }
    if (total > MaxAlbumBytes)
        throw EAuthoringError("the album would pass 4 GiB, the most its offsets can address");

    CheckCancel(cancel);
    // What a writer killed before left there goes first, so that it does not pile up.
    RemoveDeadPartFiles(FolderOf(out));
    // Writes go to a part-file; without the Commit below, destroying it leaves `out` untouched.
    TAtomicFile file(out, 0755, watch);
    TAlbumWriter writer([&file](const uint8_t* data, size_t size) { file.Write(data, size); });
    {
        const std::vector<uint8_t> program =
            AlbumProgram(ReadWholeFile(player, "player", MaxAlbumBytes), music.Midi);
        // playerSize fed `total` during checking, so a player whose size changed since then would
        // make the counted size wrong.
        if (program.size() != playerSize)
            throw EAuthoringError("player " + player + " changed while the album was written");
        writer.AppendProgram(program.data(), program.size());
    }
    for (size_t i = 0; i < photos.size(); ++i) {
        CheckCancel(cancel);
        const TPhoto& p = photos[i];
        if (p.spooled) {
            // Spooled bytes are read back at their recorded offset and size.
            const std::vector<uint8_t> data = spool->Get(p.spoolAt, size_t(p.size));
            writer.AddPhoto(data.data(), data.size());
        } else {
            const std::vector<uint8_t> data = ReadWholeFile(p.path, "photo", MaxPhotoBytes);
            // Read again from disk; a size different from the checked one means the file changed
            // between the passes.
            if (data.size() != p.size)
                throw EAuthoringError("photo " + p.path + " changed while the album was written");
            writer.AddPhoto(data.data(), data.size());
        }
        report(TCreateProgress::Writing, i + 1);
    }
    if (!plan.MusicPath.empty()) {
        const std::vector<uint8_t> music = ReadWholeFile(plan.MusicPath, "music file", MaxMusicBytes);
        if (music.size() != musicSize)
            throw EAuthoringError("music file " + plan.MusicPath + " changed while the album was written");
        writer.AddMusic(music.data(), music.size());
    }
    // Writes the tail: header, title, description and the show section, if any.
    writer.Finish(MakeHeader(plan.Interval, plan.Effects, plan.PhotoOrder, plan.EffectOrder, musicExt), plan.Title,
                  plan.Description, show ? &*show : nullptr);
    // A cancel that came while the tail was written still discards everything, because Commit has
    // not run yet.
    CheckCancel(cancel);
    file.Commit();
    // Position is the count of bytes written, the album's full size.
    return TCreateResult{photos.size(), writer.Position(), musicExt};
}
