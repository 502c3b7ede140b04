/*
 * Finds this program's file through /proc/self/exe, its directory, and the companion programs
 * placed beside it or under lib/quillane.
 */
#include "OwnPath.h"

#include <unistd.h>
#include <vector>

std::string OwnExecutablePath()
{
    std::vector<char> path(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0)
            return {};
        // readlink adds no terminating null and cuts a long link silently, so a result that fills
        // the buffer may be cut: the buffer doubles (4096, 8192, ...) and the link is read again.
        if (size_t(n) < path.size())
            return std::string(path.data(), size_t(n));
        path.resize(path.size() * 2);
    }
}

std::string OwnDirectory()
{
    const std::string path = OwnExecutablePath();
    const size_t slash = path.find_last_of('/');
    // An unreadable path gives "."; a file directly under the root, "/prog", gives an empty
    // string.
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string CompanionProgram(const std::string& name)
{
    const std::string dir = OwnDirectory();
    // Beside this program in a build tree; in lib/quillane when installed.
    for (const std::string& candidate : {dir + "/" + name, dir + "/../lib/quillane/" + name})
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return {};
}
