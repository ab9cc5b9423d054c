// The program's entry: reads the command line, answers help, version and
// usage errors itself, and hands everything else to the application shell.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell/CommandLine.h"
#include "app/shell/ui/ResidentProgram.h"
#include "modes/CommandLineMode.h"
#include "platform/DamagedFiles.h"
#include "platform/HeapSettings.h"

int main(int argc, char** argv) {
    using namespace vorsett;
    keepLargeBlocksInHeap();
    const std::vector<std::string> arguments(argv, argv + argc);
    const CommandLineRequest request = readCommandLine(arguments);
    switch (request.kind) {
        case CommandLineRequest::Kind::help:
            return writeLineToDescriptor(STDOUT_FILENO,
                                         usageText().substr(0, usageText().size() - 1))
                       ? 0
                       : 1;
        case CommandLineRequest::Kind::version:
            writeLineToDescriptor(STDOUT_FILENO,
                                  std::string(programName) + " " + std::string(programVersion()));
            return 0;
        case CommandLineRequest::Kind::usageError:
            writeStandardError(usageErrorText(request));
            return usageErrorStatus;
        case CommandLineRequest::Kind::launch:
            break;
    }
    // Inside a test host nothing at all happens.
    if (std::getenv(std::string(testHostEnvironmentVariable).c_str()) != nullptr) {
        return 0;
    }
    // A file of the program's own that it could not use is said where the
    // user who started it sees it, once.
    FileNotices::shared().sayThrough(
        [](const std::string& sentence) { writeStandardError("vorsett: " + sentence); });
    return runProgram(argc, argv, arguments, request);
}
