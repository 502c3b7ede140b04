// quillane-album: writes, inspects and previews Quillane albums. Each subcommand lives
// in a file of its own; add one by listing it in the table below.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "Commands.h"
#include "ToolSupport.h"

namespace {

const TCommand* const Commands[] = {
    &CreateCommand,
    &InfoCommand,
    &ExtractCommand,
    &FitCommand,
    &FrameCommand,
    &PreviewCommand,
    &VideoCommand,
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
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::cout << command->Usage;
            return 0;
        }
    try {
        return command->Run(args);
    } catch (const EToolError& e) {
        std::cerr << "quillane-album " << command->Name << ": " << e.what() << "\n"
                  << "Try 'quillane-album " << command->Name << " --help'.\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "quillane-album " << command->Name << ": " << e.what() << "\n";
        return 1;
    }
}
