/*
 * Shared helpers for the authoring tools: command-line parsing, integer checks, whole-file
 * reading, JSON quoting and finding companion programs. File errors throw EToolError naming the
 * file and its role. TAtomicFile writes to a hidden temporary file beside the target and renames
 * it over the target only on Commit. Otherwise its destructor or an interrupt signal removes the
 * temporary file, through one global path shared with the signal handler, so only one such file
 * can be in progress at a time.
 */
#include "ToolSupport.h"

#include "OwnPath.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Splits arguments into positional ones, flags and options with values; a lone "-" and everything
// after "--" are positional. An option's value may follow "=" or be the next argument, so with -o
// taking a value, {"-o", "a", "b"} gives value a and positional b. Names are matched exactly, and
// an unknown one throws.
TParsedArgs ParseArgs(const std::vector<std::string>& args, const std::set<std::string>& withValue,
                      const std::set<std::string>& flags)
{
    TParsedArgs parsed;
    bool onlyPositional = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (onlyPositional || a.size() < 2 || a[0] != '-') {
            parsed.positional.push_back(a);
            continue;
        }
        if (a == "--") {
            onlyPositional = true;
            continue;
        }
        std::string name = a, value;
        bool inlineValue = false;
        // Only arguments starting with "--" split at "=", so a short option's "=" stays in its
        // name and it is then unknown.
        if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            inlineValue = true;
        }
        if (flags.count(name)) {
            if (inlineValue)
                throw EToolError("option " + name + " takes no value");
            parsed.flags.insert(name);
        } else if (withValue.count(name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size())
                    throw EToolError("option " + name + " needs a value");
                value = args[++i];
            }
            // A repeated option throws instead of the last one winning.
            if (parsed.values.count(name))
                throw EToolError("option " + name + " given twice");
            parsed.values[name] = value;
        } else {
            throw EToolError("unknown option " + a);
        }
    }
    return parsed;
}

int64_t ParseInteger(const std::string& text, int64_t min, int64_t max, const std::string& what)
{
    // Accepts digits only, so a sign is refused; at most 18 digits keeps stoll within int64, since
    // 999999999999999999 is below 2^63.
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string::npos)
        throw EToolError(what + " must be a whole number from " + std::to_string(min) + " to " + std::to_string(max) +
                         ", not \"" + text + "\"");
    const int64_t v = std::stoll(text);
    if (v < min || v > max)
        throw EToolError(what + " must be from " + std::to_string(min) + " to " + std::to_string(max) + ", not " +
                         text);
    return v;
}

uint64_t FileSize(const std::string& path, const std::string& what)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw EToolError(what + " " + path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw EToolError(what + " " + path + " is not a regular file");
    return uint64_t(st.st_size);
}

int OpenRegularFile(const std::string& path, const std::string& what, size_t& size)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw EToolError(what + " " + path + ": " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw EToolError(what + " " + path + " is not a regular file");
    }
    size = static_cast<size_t>(st.st_size);
    return fd;
}

void ReadFileAt(int fd, uint64_t offset, uint8_t* buffer, size_t n, const std::string& what, const std::string& path)
{
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, buffer + done, n - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw EToolError(what + " " + path + ": " + (got < 0 ? std::strerror(errno) : "changed while reading"));
        done += size_t(got);
    }
}

void ReadFileInto(const std::string& path, const std::string& what, const std::function<uint8_t*(size_t)>& place)
{
    size_t size = 0;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{OpenRegularFile(path, what, size)};
    // The place callback chooses where the bytes go once the size is known; Closer closes the
    // descriptor even when reading throws.
    ReadFileAt(closer.fd, 0, place(size), size, what, path);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path, const std::string& what)
{
    std::vector<uint8_t> data;
    ReadFileInto(path, what, [&](size_t size) {
        data.resize(size);
        return data.data();
    });
    return data;
}

namespace {
// The temporary file in progress, for the interrupt handler (one at a time).
char g_tempPath[4096];
std::atomic<bool> g_tempActive{false};

// Removes the recorded temporary file, then restores the default action and raises the signal
// again so the process ends as it would have without the handler.
extern "C" void RemoveTempAndExit(int sig)
{
    if (g_tempActive.load())
        ::unlink(g_tempPath);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}
} // namespace

TAtomicFile::TAtomicFile(const std::string& path, unsigned mode) : m_path(path), m_mode(mode)
{
    const size_t slash = path.find_last_of('/');
    // The folder is the part before the last slash, "/" for a file at the root, and "." when there
    // is no slash.
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty())
        throw EToolError("output " + path + " names a folder, not a file");
    // For out/album.bin this gives out/.album.bin.part-XXXXXX, with mkstemp filling in the X's;
    // keeping it in the same folder lets rename replace the target in one step.
    std::string pattern = (dir == "/" ? "" : dir) + "/." + name + ".part-XXXXXX";
    if (pattern.size() >= sizeof g_tempPath)
        throw EToolError("output path is too long: " + path);
    m_fd = ::mkstemp(pattern.data());
    if (m_fd < 0)
        throw EToolError("cannot write in " + dir + ": " + std::strerror(errno));
    m_tempPath = pattern;
    // The path is copied into a fixed buffer so the signal handler can read it without allocating;
    // the length check above ensures it fits with its terminator.
    std::memcpy(g_tempPath, m_tempPath.c_str(), m_tempPath.size() + 1);
    g_tempActive = true;
    ::signal(SIGINT, RemoveTempAndExit);
    ::signal(SIGTERM, RemoveTempAndExit);
    ::signal(SIGHUP, RemoveTempAndExit);
    // Past a file size limit (ulimit -f) a write then fails like one to a full disk, with
    // a message, instead of the signal killing the tool with its temporary file left.
    ::signal(SIGXFSZ, SIG_IGN);
}

TAtomicFile::~TAtomicFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Without a Commit the partial file is removed; Commit clears the path so the new file stays.
    if (!m_tempPath.empty())
        ::unlink(m_tempPath.c_str());
    g_tempActive = false;
}

void TAtomicFile::Write(const void* data, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(m_fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns zero bytes is reported as EIO.
        if (n <= 0)
            throw std::runtime_error("cannot write " + m_path + ": " + std::strerror(n < 0 ? errno : EIO));
        p += n;
        size -= size_t(n);
        m_written += uint64_t(n);
    }
    // Write-behind: the bytes go on to the disk while more are made. Replacing a file by
    // rename makes ext4 send all of the new file's data at once (so that a crash cannot
    // leave it empty), and a durable commit waits for all of it; started early, little
    // is left for either. Only a request to start; failures show at the commit.
    constexpr uint64_t pushEvery = uint64_t(1) << 20;
    if (m_written - m_pushed >= pushEvery) {
        ::sync_file_range(m_fd, off_t(m_pushed), off_t(m_written - m_pushed), SYNC_FILE_RANGE_WRITE);
        m_pushed = m_written;
    }
}

void TAtomicFile::Commit(bool durable)
{
    // Sets the final mode and, when durable, flushes the data before closing; close can also
    // report failed writes, so its result is checked.
    if (::fchmod(m_fd, m_mode) != 0 || (durable && ::fsync(m_fd) != 0))
        throw std::runtime_error("cannot write " + m_path + ": " + std::strerror(errno));
    if (::close(m_fd) != 0) {
        // The descriptor is marked closed even when close fails, so the destructor does not close
        // it again.
        m_fd = -1;
        throw std::runtime_error("cannot write " + m_path + ": " + std::strerror(errno));
    }
    m_fd = -1;
    // If rename fails the temporary path is kept, so the destructor removes it.
    if (::rename(m_tempPath.c_str(), m_path.c_str()) != 0)
        throw std::runtime_error("cannot create " + m_path + ": " + std::strerror(errno));
    m_tempPath.clear();
    g_tempActive = false;
}

std::string CompanionProgram(const std::string& name)
{
    const std::string dir = OwnDirectory();
    // Beside the tool in a build tree; in lib/quillane when installed.
    for (const std::string& candidate : {dir + "/" + name, dir + "/../lib/quillane/" + name})
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    // An empty string means neither place has an executable of that name.
    return {};
}

std::string DefaultPlayer()
{
    const std::string portable = CompanionProgram("quillane-player-portable");
    // A build without the portable player (the sanitizer builds) uses the plain one.
    return portable.empty() ? OwnDirectory() + "/quillane-player" : portable;
}

std::string JsonString(const std::string& utf8)
{
    std::string out = "\"";
    for (const char ch : utf8) {
        const auto c = uint8_t(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}
