#pragma once
#include <string>
#include <vector>

#include "Commands.h"

// Runs one subcommand with the arguments after its name as both programs of
// quillane-album do: -h or --help where an option may stand prints its usage (see
// ParseArgs); input the user can fix (EToolError, and the libraries' EAuthoringError and
// EFileError) becomes status 2 with a hint, any other failure status 1 (running out of
// memory in words), each with the command's name.
int RunCommand(const TCommand& command, const std::vector<std::string>& args);
