#pragma once
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <csignal>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "AlbumTestUtil.h"

struct TToolResult {
    int status; // the exit status; -1 when it did not start or did not exit
    std::string out, err;
};

// Reads back what a program wrote to the files its output and errors went to, and
// removes them.
inline void TakeOutput(TToolResult& r, const std::string& outPath, const std::string& errPath)
{
    const auto out = ReadBytes(outPath), err = ReadBytes(errPath);
    r.out.assign(out.begin(), out.end());
    r.err.assign(err.begin(), err.end());
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
}

// Runs `program` with the given argv (argv[0] included) in `dir`, without a shell, so a
// command line of 65536 photos fits; its output and errors are read back whole.
inline TToolResult RunProgram(const std::string& program, std::vector<std::string> argv,
                              const std::filesystem::path& dir, char* const* env = environ)
{
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const std::string outPath = (dir / ".stdout").string(), errPath = (dir / ".stderr").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), env);
    posix_spawn_file_actions_destroy(&actions);
    int raw = 0;
    if (spawned != 0 || waitpid(pid, &raw, 0) != pid)
        return {-1, {}, "cannot start " + program};
    TToolResult r{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, {}, {}};
    TakeOutput(r, outPath, errPath);
    return r;
}

// RunProgram for a program that must end by itself: it runs with an alarm of `seconds`
// (which outlives exec) and the given resource limits (like RLIMIT_AS: an address
// space), so that a program that hangs (waiting on a named pipe) or would fill the
// memory is ended, and reported as `hung` or by its own failure, instead of stopping the
// test or the machine. A program that ends by itself within its limits meets neither.
struct TBoundedResult : TToolResult {
    bool hung = false; // ended by the alarm
};
inline TBoundedResult RunProgramWithin(const std::string& program, std::vector<std::string> argv,
                                       const std::filesystem::path& dir, unsigned seconds,
                                       const std::vector<std::pair<int, rlim_t>>& limits)
{
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    const std::string outPath = (dir / ".stdout").string(), errPath = (dir / ".stderr").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0 || err < 0 || ::chdir(dir.c_str()) != 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0)
            ::_exit(127);
        for (const auto& [resource, value] : limits) {
            const rlimit limit{value, value};
            if (::setrlimit(static_cast<__rlimit_resource_t>(resource), &limit) != 0)
                ::_exit(127);
        }
        ::alarm(seconds);
        ::execv(program.c_str(), args.data());
        ::_exit(127);
    }
    TBoundedResult r;
    int raw = 0;
    if (pid < 0 || ::waitpid(pid, &raw, 0) != pid)
        return {{-1, {}, "cannot start " + program}, false};
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.hung = WIFSIGNALED(raw) && WTERMSIG(raw) == SIGALRM;
    TakeOutput(r, outPath, errPath);
    return r;
}

// A program started in `dir` with its standard error on a terminal that only the test
// reads (its standard output goes to /dev/null). One that writes more there than the
// terminal holds waits in that write until the test reads on, so a test can stop it
// part-way at a point it chooses.
struct TOnTerminal {
    pid_t Pid = -1;
    int Terminal = -1;
    std::string Shown; // what it wrote so far

    // Reads what it writes until `text` has appeared (true) or it has ended (false).
    bool ReadUntil(const std::string& text)
    {
        char buffer[256];
        while (Shown.find(text) == std::string::npos) {
            const ssize_t n = ::read(Terminal, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            Shown.append(buffer, size_t(n));
        }
        return true;
    }
    // Reads on to the end, so that a program still running runs to its end, and waits
    // for it: its raw wait status.
    int Finish()
    {
        char buffer[256];
        while (::read(Terminal, buffer, sizeof buffer) > 0) {
        }
        ::close(Terminal);
        int raw = 0;
        return ::waitpid(Pid, &raw, 0) == Pid ? raw : -1;
    }
};

// SIGINT, SIGTERM and SIGHUP start with their default dispositions (a test runner may
// ignore hang-ups), except those in `ignored`, which start ignored, as under nohup.
inline TOnTerminal StartOnTerminal(std::vector<std::string> argv, const std::filesystem::path& dir,
                                   const std::vector<int>& ignored = {})
{
    TOnTerminal run;
    run.Terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (run.Terminal < 0 || ::grantpt(run.Terminal) != 0 || ::unlockpt(run.Terminal) != 0)
        return run;
    const std::string terminalName = ::ptsname(run.Terminal);
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    run.Pid = ::fork();
    if (run.Pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int null = ::open("/dev/null", O_WRONLY);
        const int terminal = ::open(terminalName.c_str(), O_RDWR | O_NOCTTY);
        if (null < 0 || terminal < 0 || ::dup2(null, 1) < 0 || ::dup2(terminal, 2) < 0 || ::chdir(dir.c_str()) != 0)
            ::_exit(127);
        ::close(null);
        ::close(terminal);
        for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
            bool ignore = false;
            for (const int i : ignored)
                ignore |= i == sig;
            ::signal(sig, ignore ? SIG_IGN : SIG_DFL);
        }
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return run;
}
