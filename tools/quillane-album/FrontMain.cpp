// quillane-album, the program users start: it runs fit itself and hands every other
// command (and --help, no command, an unknown one) to quillane-album-full with the same
// arguments. fit is the command people script over many photos; the full tool links Qt,
// FFmpeg and fluidsynth, whose loading alone costs more than fitting a camera photo, and
// this program loads none of them.
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "CommandRunner.h"
#include "Commands.h"
#include "OwnPath.h"

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], FitCommand.Name) == 0)
        return RunCommand(FitCommand, std::vector<std::string>(argv + 2, argv + argc));

    const char* const full = "quillane-album-full";
    const std::string path = CompanionProgram(full);
    if (path.empty()) {
        std::cerr << "quillane-album: " << full << " is missing (it belongs beside this program or in "
                  << "../lib/quillane from it); reinstall Quillane\n";
        return 1;
    }
    // argv[0] stays as the user typed it (a caller may give none at all).
    char fallbackName[] = "quillane-album";
    char* fallbackArgv[] = {fallbackName, nullptr};
    ::execv(path.c_str(), argc > 0 ? argv : fallbackArgv);
    std::cerr << "quillane-album: cannot start " << path << ": " << std::strerror(errno) << "\n";
    return 1;
}
