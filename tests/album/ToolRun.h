#pragma once
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "AlbumTestUtil.h"

struct TToolResult {
    int status; // the exit status; -1 when it did not start or did not exit
    std::string out, err;
};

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
    const auto out = ReadBytes(outPath), err = ReadBytes(errPath);
    r.out.assign(out.begin(), out.end());
    r.err.assign(err.begin(), err.end());
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return r;
}
