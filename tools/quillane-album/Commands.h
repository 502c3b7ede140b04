#pragma once
#include <string>
#include <vector>

// One subcommand of quillane-album. Run gets the arguments after the subcommand's
// name and returns the exit status; it throws EToolError for input the user can fix
// (status 2) and anything else for a failure (status 1).
struct TCommand {
    const char* Name;
    const char* Summary; // one line for the command list
    const char* Usage;   // the full --help text
    int (*Run)(const std::vector<std::string>& args);
};

extern const TCommand CreateCommand;
extern const TCommand InfoCommand;
extern const TCommand ExtractCommand;
extern const TCommand FitCommand;
extern const TCommand FrameCommand;
extern const TCommand PreviewCommand;
extern const TCommand VideoCommand;
extern const TCommand WebCommand;
