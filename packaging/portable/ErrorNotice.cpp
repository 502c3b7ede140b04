/*
 * Writes the message to standard error. When DISPLAY or WAYLAND_DISPLAY is set and non-empty, it
 * also tries desktop message tools in turn until one runs: zenity, kdialog, notify-send, then
 * xmessage under DISPLAY only. Each tool is looked up in $PATH and started directly with fork and
 * execv.
 */
#include "ErrorNotice.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace portable {

namespace {

// The tool's full path from $PATH, or empty.
std::string FindInPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    // An unset PATH falls back to a fixed list. Empty and relative entries are skipped, so only
    // absolute directories are searched.
    std::string dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    for (;;) {
        const size_t colon = dirs.find(':', start);
        const std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (!dir.empty() && dir[0] == '/') {
            const std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0)
                return candidate;
        }
        if (colon == std::string::npos)
            return {};
        start = colon + 1;
    }
}

// Runs the tool and waits for it (a dialog stays until it is closed); the message is
// one argument, never passed through a shell.
bool Run(const std::vector<std::string>& argv)
{
    const std::string tool = FindInPath(argv[0]);
    if (tool.empty())
        return false;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    // In the child, a failed execv exits with 127. The parent reads that as the tool not running.
    if (pid == 0) {
        ::execv(tool.c_str(), args.data());
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    // Success means a normal exit with any status but 127. A failed exec or a tool killed by a
    // signal lets the next tool be tried.
    return WIFEXITED(status) && WEXITSTATUS(status) != 127;
}

} // namespace

void ShowLauncherError(const std::string& message)
{
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (!(display && *display) && !(wayland && *wayland))
        return;
    const std::string title = "Album cannot start";
    if (Run({"zenity", "--error", "--no-markup", "--title=" + title, "--text=" + message}))
        return;
    if (Run({"kdialog", "--title", title, "--error", message}))
        return;
    if (Run({"notify-send", "--urgency=critical", "--", title, message}))
        return;
    // xmessage is tried only when DISPLAY is set.
    if (display && *display)
        Run({"xmessage", "-center", message});
}

} // namespace portable
