#include "CommandRunner.h"

#include <exception>
#include <iostream>

#include "AuthoringError.h"
#include "FileError.h"
#include "ToolSupport.h"

namespace {

// Input the user can fix, whichever part found it: status 2 and a hint.
int UserCanFix(const TCommand& command, const std::exception& e)
{
    std::cerr << "quillane-album " << command.Name << ": " << e.what() << "\n"
              << "Try 'quillane-album " << command.Name << " --help'.\n";
    return 2;
}

} // namespace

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
        return UserCanFix(command, e);
    } catch (const EAuthoringError& e) {
        return UserCanFix(command, e);
    } catch (const EFileError& e) {
        return UserCanFix(command, e);
    } catch (const std::exception& e) {
        std::cerr << "quillane-album " << command.Name << ": " << e.what() << "\n";
        return 1;
    }
}
