#pragma once
#include <string>
#include <vector>

// Whether a command may write its output where it was asked to, decided before anything
// is read or written: a mistyped command line must never cost a file. EToolError (exit
// status 2) naming the output when
//   - it is one of the command's inputs: the same file (device and inode), whatever
//     path or link names it;
//   - it is a folder, a device, a named pipe or a socket;
//   - it exists, holds something and is not of the kind the command writes (an album
//     over an album, a video over a video), unless `force`.
// A name that does not exist yet, or an empty file, is always fine.

// What a command writes, told by a file's first bytes.
struct TOutputKind {
    const char* Name; // "an album"
    bool (*Recognise)(const std::string& path);
};
extern const TOutputKind AlbumOutput;   // the album reader's trailer
extern const TOutputKind VideoOutput;   // a container's signature: Matroska/WebM, MP4/MOV, AVI, FLV, MPEG
extern const TOutputKind WebPageOutput; // HTML: a doctype or <html> first
extern const TOutputKind PictureOutput; // PNG or PPM, what fit and frame write

// One file a command reads, and what it is to the user ("photo").
struct TCommandInput {
    std::string Path;
    std::string What;
};

void CheckOutput(const std::string& output, const std::vector<TCommandInput>& inputs, const TOutputKind& kind,
                 bool force);
// Only the first rule, for a command that writes files of its own naming (extract).
void CheckOutputIsNoInput(const std::string& output, const std::vector<TCommandInput>& inputs);
