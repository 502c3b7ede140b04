// quillane-album-full: writes, inspects and previews Quillane albums. Each subcommand
// lives in a file of its own; add one by listing it in the table below. Users start it
// through quillane-album (FrontMain.cpp), which runs fit itself and hands everything
// else over to this program with the same arguments.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "CommandRunner.h"
#include "Commands.h"

namespace {

const TCommand* const Commands[] = {
    &CreateCommand,
    &InfoCommand,
    &ExtractCommand,
    &FitCommand,
    &FrameCommand,
    &PreviewCommand,
    &VideoCommand,
    &WebCommand,
};

void PrintCommandList(std::ostream& out)
{
    out << "Usage: quillane-album COMMAND [ARGS...]\n\n"
           "Writes, inspects and previews Quillane albums: one executable file holding the\n"
           "player, the photos, the music and the settings.\n\nCommands:\n";
    for (const TCommand* c : Commands) {
        std::string name = c->Name;
        name.resize(10, ' ');
        out << "  " << name << c->Summary << "\n";
    }
    out << "\n'quillane-album COMMAND --help' describes one command.\n";
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintCommandList(std::cerr);
        return 2;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintCommandList(std::cout);
        return 0;
    }
    const TCommand* command = nullptr;
    for (const TCommand* c : Commands)
        if (args[0] == c->Name)
            command = c;
    if (!command) {
        std::cerr << "quillane-album: unknown command '" << args[0] << "'\n\n";
        PrintCommandList(std::cerr);
        return 2;
    }
    args.erase(args.begin());
    return RunCommand(*command, args);
}
