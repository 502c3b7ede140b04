#include "CommandRunner.h"

#include <exception>
#include <iostream>
#include <new>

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
    try {
        return command.Run(args);
    } catch (const THelpWanted&) {
        std::cout << command.Usage;
        return 0;
    } catch (const EToolError& e) {
        return UserCanFix(command, e);
    } catch (const EAuthoringError& e) {
        return UserCanFix(command, e);
    } catch (const EFileError& e) {
        return UserCanFix(command, e);
    } catch (const std::bad_alloc&) {
        // The machine's limit, not the user's mistake; said in words, not as the type.
        std::cerr << "quillane-album " << command.Name
                  << ": not enough memory: the system refused the memory this input needs\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "quillane-album " << command.Name << ": " << e.what() << "\n";
        return 1;
    }
}
