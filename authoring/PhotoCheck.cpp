#include "PhotoCheck.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "AlbumCreator.h"
#include "AuthoringError.h"
#include "FileError.h"
#include "FileLimits.h"
#include "PhotoSource.h"
#include "RegularFile.h"

namespace {

// What follows the path in a file error ("photo a.jpg is a folder, not a regular
// file": "is a folder, not a regular file").
std::string AfterPath(const std::string& message, const std::string& path)
{
    const size_t at = message.find(path);
    if (at == std::string::npos)
        return message;
    std::string rest = message.substr(at + path.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == ':'))
        rest.erase(0, 1);
    return rest;
}

std::string ReadFault(const EFileError& e, const std::string& path)
{
    switch (e.SystemError()) {
    case 0: return AfterPath(e.what(), path);
    case ENOENT:
    case ENOTDIR: return "not found";
    case EACCES:
    case EPERM: return "cannot be read: permission denied";
    default: {
        std::string reason = std::strerror(e.SystemError());
        if (!reason.empty())
            reason[0] = char(std::tolower(static_cast<unsigned char>(reason[0])));
        return "cannot be read: " + reason;
    }
    }
}

} // namespace

std::string PhotoFileFault(const std::string& path)
{
    uint64_t size = 0;
    std::vector<uint8_t> head;
    try {
        head = ReadFileStart(path, "photo", MaxPhotoBytes, 4096, size);
    } catch (const EFileError& e) {
        return ReadFault(e, path);
    }
    if (size == 0)
        return "is empty";
    if (PhotoKindOf(head.data(), head.size()) == TPhotoKind::Unknown)
        return "is not a photo";
    return {};
}

std::string TPhotoDecodeWatch::Fault() const
{
    // A photo cut short often breaks off mid-segment too: the end of the file says more.
    if (m_warnings.CutShort())
        return "is cut short";
    if (!m_failure.empty())
        return "cannot be decoded: " + m_failure;
    if (m_warnings.DataMissing())
        return "is damaged: part of its picture is missing";
    return {};
}

std::string PhotoFault(const std::string& path)
{
    if (std::string fault = PhotoFileFault(path); !fault.empty())
        return fault;
    std::vector<uint8_t> data;
    try {
        data = ReadWholeFile(path, "photo", MaxPhotoBytes);
    } catch (const EFileError& e) {
        return ReadFault(e, path);
    }
    // Other kinds are decoded whole when they are converted, which refuses a damaged one.
    if (PhotoKindOf(data.data(), data.size()) != TPhotoKind::Jpeg)
        return {};
    TPhotoDecodeWatch watch;
    try {
        // A header claiming more pixels than an album takes is refused for that, before
        // the decode finds how little data stands behind it.
        const TJpegSize pixels = ReadJpegSize(data.data(), data.size());
        if (int64_t(pixels.Width) * pixels.Height > MaxPhotoPixels)
            return "is " + std::to_string(pixels.Width) + " x " + std::to_string(pixels.Height) +
                   " pixels, more than the " + std::to_string(MaxPhotoPixels / 1000000) +
                   " megapixels an album's photo may have";
        TBitmap smallest;
        DecodeJpeg(data.data(), data.size(), smallest, 8);
    } catch (const EJpegError& e) {
        watch.Failed(e.what());
    }
    return watch.Fault();
}

void CheckPhoto(const std::string& path)
{
    if (const std::string fault = PhotoFault(path); !fault.empty())
        throw EAuthoringError("photo " + path + " " + fault);
}
