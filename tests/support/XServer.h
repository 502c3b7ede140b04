#pragma once
// Child processes for the tests and benchmarks that run the real player: spawning with
// extra environment settings, and an X server of our own on a free display.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

extern char** environ;

// Starts argv[0] (searched on PATH) with this process's environment plus env, the last
// setting of each name winning; -1 when it cannot start.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const posix_spawn_file_actions_t* actions = nullptr)
{
    std::vector<std::string> all;
    for (char** e = environ; *e; ++e)
        all.emplace_back(*e);
    all.insert(all.end(), env.begin(), env.end());
    std::vector<std::string> unique;
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        const std::string key = it->substr(0, it->find('='));
        if (std::none_of(unique.begin(), unique.end(),
                         [&](const std::string& u) { return u.substr(0, u.find('=')) == key; }))
            unique.push_back(*it);
    }
    std::vector<char*> args, envs;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : unique)
        envs.push_back(const_cast<char*>(e.c_str()));
    envs.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawnp(&pid, args[0], actions, nullptr, args.data(), envs.data()) == 0 ? pid : -1;
}

// Runs argv to its end with its standard output thrown away; its wait status (-1 when it
// cannot start).
inline int RunQuiet(const std::vector<std::string>& argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const pid_t pid = Spawn(argv, {}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (pid > 0)
        waitpid(pid, &status, 0);
    return status;
}

// An Xvfb of our own on a free display, which Xvfb picks and reports itself, so tests
// need no wrapper and never collide with another server. Display is empty when it
// could not start.
class TXServer {
public:
    TXServer(int width, int height)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        m_pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                       std::to_string(width) + "x" + std::to_string(height) + "x24", "-nolisten", "tcp"},
                      {}, &actions);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (!number.empty())
            Display = ":" + number;
    }
    ~TXServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;

    std::string Display;

private:
    pid_t m_pid = -1;
};
