#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

// A failure the user can fix (a wrong argument, a file that is not a photo): the
// message names the culprit; the tool exits with status 2.
class EToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Options of one subcommand: "--name value", "--name=value" and "-o value"; flags take
// no value; everything else (and all after "--") is positional.
struct TParsedArgs {
    std::map<std::string, std::string> values;
    std::set<std::string> flags;
    std::vector<std::string> positional;
    bool Has(const std::string& name) const { return values.count(name) || flags.count(name); }
    std::string Get(const std::string& name, const std::string& fallback = {}) const
    {
        auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};
TParsedArgs ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& withValue,
                      const std::set<std::string>& flags);

// A whole decimal number in min..max, or EToolError naming the option.
int64_t ParseInteger(const std::string& text, int64_t min, int64_t max, const std::string& what);

// Opens a regular file for reading: its descriptor (the caller closes it) and its size
// in `size`. Errors are EToolError naming `what` (a missing file, a folder).
int OpenRegularFile(const std::string& path, const std::string& what, size_t& size);
// Reads exactly n bytes at offset of an open file, or throws EToolError naming `what`
// and `path` (a read error, a file that shrank meanwhile).
void ReadFileAt(int fd, uint64_t offset, uint8_t* buffer, size_t n, const std::string& what, const std::string& path);

// Reads a regular file whole into the memory that `place` gives for its size. Errors
// are EToolError naming `what` (a missing file, a folder, a file that shrank meanwhile).
void ReadFileInto(const std::string& path, const std::string& what, const std::function<uint8_t*(size_t)>& place);
std::vector<uint8_t> ReadWholeFile(const std::string& path, const std::string& what);
uint64_t FileSize(const std::string& path, const std::string& what);

// Writes a file so that it appears whole or not at all: a temporary file in the same
// folder, renamed over the target at the end. Removed on failure and on Ctrl+C.
class TAtomicFile {
public:
    TAtomicFile(const std::string& path, unsigned mode = 0644);
    ~TAtomicFile(); // removes the temporary file unless committed
    TAtomicFile(const TAtomicFile&) = delete;
    TAtomicFile& operator=(const TAtomicFile&) = delete;
    void Write(const void* data, size_t size);
    // Renames the file into place. `durable` first waits until its bytes are on the disk,
    // so that after a power cut the target is the new file or the old one; output that
    // is cheaply made again (a picture of a photo) may skip that wait.
    void Commit(bool durable = true);
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::string m_tempPath;
    int m_fd = -1;
    unsigned m_mode;
    uint64_t m_written = 0, m_pushed = 0; // bytes written, and sent on to the disk
};

// A program of ours that this one calls: beside it in a build tree, in ../lib/quillane
// from its directory when installed. Empty when it is in neither place.
std::string CompanionProgram(const std::string& name);

// The player that create appends to unless told otherwise: the portable player, which
// plays on machines without any of our libraries; the plain player where a build has
// no portable one.
std::string DefaultPlayer();

std::string JsonString(const std::string& utf8);
