#pragma once

#include <string>
#include <vector>

#include "shell/CommandLine.h"

namespace vorsett {

// Runs the program for an understood command line (neither help, version nor
// a usage error): a command-line mode, or the resident switcher on the chosen
// desktop. Answers the process's exit status.
int runProgram(int argc, char** argv, const std::vector<std::string>& arguments,
               const CommandLineRequest& request);

}  // namespace vorsett
