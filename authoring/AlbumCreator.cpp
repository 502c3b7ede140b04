#include "AlbumCreator.h"

#include "AlbumReader.h"
#include "AlbumWriter.h"
#include "AtomicFile.h"
#include "AuthoringError.h"
#include "JpegDecoder.h"
#include "Orientation.h"
#include "RegularFile.h"

namespace {

// A photo checked and ready: the bytes of a turned photo are kept, others are read
// again (byte for byte) while writing.
struct TPhoto {
    std::string path;
    uint64_t size = 0;
    std::vector<uint8_t> upright;
};

void CheckCancel(const std::atomic<bool>* cancel)
{
    if (cancel && cancel->load())
        throw ECreateCancelled();
}

} // namespace

std::string MusicExtension(const std::string& musicPath)
{
    const std::string name = musicPath.substr(musicPath.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == name.size())
        throw EAuthoringError("music file " + musicPath + " has no extension (the player needs it to know the format)");
    std::string ext = name.substr(dot);
    if (ext.size() > 10)
        throw EAuthoringError("music file " + musicPath + " has the extension " + ext +
                         ", longer than the 10 characters an album can store");
    return ext;
}

TCreateResult CreateAlbum(const TAlbumPlan& plan, const std::string& out, const TCreateProgressFn& progress,
                          const std::atomic<bool>* cancel, IPartFileWatch* watch)
{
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

    std::string musicExt;
    uint64_t musicSize = 0;
    if (!plan.MusicPath.empty()) {
        musicExt = MusicExtension(plan.MusicPath);
        musicSize = FileSize(plan.MusicPath, "music file");
        if (musicSize == 0)
            throw EAuthoringError("music file " + plan.MusicPath + " is empty");
    }

    const std::string& player = plan.Player;
    const uint64_t playerSize = FileSize(player, "player");
    // An album appended to an album would hide the first.
    bool carriesAlbum = true;
    try {
        carriesAlbum = ReadAlbum(TAlbumFile(player)).Opened;
    } catch (const EAlbumError&) {
    }
    if (carriesAlbum)
        throw EAuthoringError("player " + player + " already carries an album; use the plain quillane-player");

    // Every photo is checked before a byte is written.
    std::vector<TPhoto> photos(plan.Photos.size());
    total = playerSize + musicSize + AlbumTailSize(photos.size(), plan.Title.size(), plan.Description.size());
    for (size_t i = 0; i < photos.size(); ++i) {
        CheckCancel(cancel);
        TPhoto& p = photos[i];
        p.path = plan.Photos[i];
        const std::vector<uint8_t> data = ReadWholeFile(p.path, "photo");
        if (!LooksLikeJpeg(data.data(), data.size()))
            throw EAuthoringError("photo " + p.path + " is not a JPEG file");
        try {
            ReadJpegSize(data.data(), data.size());
        } catch (const EJpegError& e) {
            throw EAuthoringError("photo " + p.path + " cannot be used: " + e.what());
        }
        p.upright = UprightJpeg(data.data(), data.size(), ("photo " + p.path).c_str());
        p.size = p.upright.empty() ? data.size() : p.upright.size();
        total += p.size;
        if (total > MaxAlbumBytes)
            throw EAuthoringError("the album would pass 4 GiB (at photo " + p.path +
                                  "), the most its offsets can address");
        report(TCreateProgress::Checking, i + 1);
    }
    if (total > MaxAlbumBytes)
        throw EAuthoringError("the album would pass 4 GiB, the most its offsets can address");

    CheckCancel(cancel);
    TAtomicFile file(out, 0755, watch);
    TAlbumWriter writer([&file](const uint8_t* data, size_t size) { file.Write(data, size); });
    {
        const std::vector<uint8_t> program = ReadWholeFile(player, "player");
        writer.AppendProgram(program.data(), program.size());
    }
    for (size_t i = 0; i < photos.size(); ++i) {
        CheckCancel(cancel);
        const TPhoto& p = photos[i];
        if (!p.upright.empty()) {
            writer.AddPhoto(p.upright.data(), p.upright.size());
        } else {
            const std::vector<uint8_t> data = ReadWholeFile(p.path, "photo");
            if (data.size() != p.size)
                throw EAuthoringError("photo " + p.path + " changed while the album was written");
            writer.AddPhoto(data.data(), data.size());
        }
        report(TCreateProgress::Writing, i + 1);
    }
    if (!plan.MusicPath.empty()) {
        const std::vector<uint8_t> music = ReadWholeFile(plan.MusicPath, "music file");
        if (music.size() != musicSize)
            throw EAuthoringError("music file " + plan.MusicPath + " changed while the album was written");
        writer.AddMusic(music.data(), music.size());
    }
    writer.Finish(MakeHeader(plan.Interval, plan.Effects, plan.PhotoOrder, plan.EffectOrder, musicExt), plan.Title,
                  plan.Description);
    CheckCancel(cancel);
    file.Commit();
    return TCreateResult{photos.size(), writer.Position(), musicExt};
}
