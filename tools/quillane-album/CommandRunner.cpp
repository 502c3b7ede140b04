#include "CommandRunner.h"

#include <exception>
#include <iostream>

#include "ToolSupport.h"

int RunCommand(const TCommand& command, const std::vector<std::string>& args)
{
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::cout << command.Usage;
            return 0;
        }
    try {
        return command.Run(args);
    } catch (const EToolError& e) {
        std::cerr << "quillane-album " << command.Name << ": " << e.what() << "\n"
                  << "Try 'quillane-album " << command.Name << " --help'.\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "quillane-album " << command.Name << ": " << e.what() << "\n";
        return 1;
    }
}
