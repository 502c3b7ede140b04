#pragma once
#include <string>

#include "JpegDecoder.h"

// Whether a file can go into an album as a photo, and if not, what is wrong with it in
// a few words that follow its name ("is empty", "is cut short", "not found"): the one
// check of a photo for quillane-album and the maker alike, made before anything is
// written.

// The file itself: there, readable, a regular file of at most MaxPhotoBytes, not
// empty, a photo by its first bytes. Empty when nothing is wrong so far. Reads no more
// than the file's head and never waits (a named pipe is refused).
std::string PhotoFileFault(const std::string& path);

// Watches the decodes of one photo on this thread while it lives (the caller's own
// decode, such as a thumbnail's, so no photo is decoded twice): Fault() is then what
// kept the photo from decoding whole, empty when nothing did. A decode that threw is
// told by Failed with the decoder's message.
class TPhotoDecodeWatch {
public:
    void Failed(const std::string& message) { m_failure = message; }
    std::string Fault() const;

private:
    TJpegWarningScope m_warnings;
    std::string m_failure;
};

// Both checks, decoding the photo at its smallest scale (which still reads all of its
// data): for a program that makes no picture of the photo itself. Empty when the photo
// may go into an album.
std::string PhotoFault(const std::string& path);
// PhotoFault as EAuthoringError("photo PATH FAULT").
void CheckPhoto(const std::string& path);
