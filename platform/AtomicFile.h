#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class IPartFileWatch;

// Writes a file so that it appears whole or not at all. The bytes go to a part-file
// beside the target (".NAME.part-XXXXXX", in the same folder so that the rename stays
// on one file system; NAME shortened when the whole would pass the folder's longest
// name), which Commit renames over the target and which is removed when the object goes
// without a commit (a failure, a cancel). Owns the part-file and its descriptor; sets no
// signal handler and keeps nothing outside itself, so any number may be written at once
// on any threads, one thread per file.
//
// While it lives the part-file carries a lock on its open file (an OFD lock: per open
// file, released by the system when the writer ends however it ends), which is how a
// later RemoveDeadPartFiles tells a part-file whose writer is gone from one in progress,
// in this process or another.
class TAtomicFile {
public:
    // Begins the part-file (empty, mode 0600 until the commit). EFileError when `path`
    // names a folder or its folder cannot be written. `mode` is asked of the system as
    // open(2) would: the target gets what the umask (or the folder's default ACL)
    // leaves of it. `watch`, when given, is told of the part-file and must outlive this
    // object.
    explicit TAtomicFile(const std::string& path, unsigned mode = 0644, IPartFileWatch* watch = nullptr);
    ~TAtomicFile(); // removes the part-file unless committed
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;

    // Appends; a failure (a full disk) is std::runtime_error naming the target.
    void Write(const void* data, size_t size);
    // Gives the file its mode and renames it into place. `durable` first waits until its
    // bytes are on the disk, so that after a power cut the target is the new file or the
    // old one; output that is cheaply made again (a picture of a photo) may skip that.
    void Commit(bool durable = true);

    const std::string& Path() const { return m_path; }
    // The part-file, for a writer that opens its output by name (an encoder) instead of
    // calling Write; what it leaves there is what Commit puts in place.
    const std::string& PartPath() const { return m_partPath; }

private:
    void Forget(); // the part-file is gone or renamed: no longer ours to remove

    std::string m_path;
    std::string m_partPath; // empty once committed
    int m_fd = -1;          // holds the part-file's lock
    unsigned m_mode = 0;    // the target's mode, as the umask left it
    IPartFileWatch* m_watch;
    uint64_t m_written = 0, m_pushed = 0; // bytes written, and sent on to the disk
};

// Removes the part-files in the folder of `target` whose writer is provably gone: ours
// (the caller's user, a regular file named like a part-file) and not locked by any
// writer. A part-file in progress, in this process or any other, is never touched; one
// whose lock cannot be taken for another reason (a file system without locks) is left
// too. For a program about to write in that folder, so that what a killed writer left
// does not pile up. Never throws; a part-file that cannot be removed stays.
void RemoveDeadPartFiles(const std::string& folder) noexcept;

// The folder a path is in: "." for a bare name, "/" for one at the root.
std::string FolderOf(const std::string& path);
