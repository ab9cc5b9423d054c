// The program's entry: reads the command line, answers help, version and
// usage errors itself, and hands everything else to the application shell.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "modes/CommandLineMode.h"
#include "platform/DamagedFiles.h"
#include "platform/HeapSettings.h"
#include "platform/ProcessInfo.h"
#include "platform/StartDescriptors.h"
#include "shell/CommandLine.h"
#include "shell/ui/ResidentProgram.h"

int main(int argc, char** argv) {
    using namespace vorsett;
    // Before the program opens anything of its own: an output such as
    // /dev/stdout is known by the descriptors it was started with.
    StartDescriptors::note();
    keepLargeBlocksInHeap();
    shareHeapsBetweenThreads();
    const std::vector<std::string> arguments(argv, argv + argc);
    const CommandLineRequest request = readCommandLine(arguments);
    // An answer that cannot be written (a full disk, a closed pipe) is a
    // failure, said on standard error, as with any other output.
    auto answer = [](const std::string& text) {
        if (writeLineToDescriptor(STDOUT_FILENO, text)) {
            return 0;
        }
        const int error = errno;
        writeStandardError(std::string(programName) + ": write error: " + std::strerror(error));
        return 1;
    };
    switch (request.kind) {
        case CommandLineRequest::Kind::help:
            return answer(usageText().substr(0, usageText().size() - 1));
        case CommandLineRequest::Kind::version:
            return answer(std::string(programName) + " " + std::string(programVersion()));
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
    if (std::optional<std::string> whyNot = settleHomeFolder()) {
        writeStandardError(std::string(programName) + ": " + *whyNot +
                           "; the program keeps its settings in the home folder, so it does not "
                           "start.");
        return 1;
    }
    // A file of the program's own that it could not use is said where the
    // user who started it sees it, once.
    FileNotices::shared().sayThrough(
        [](const std::string& sentence) { writeStandardError("vorsett: " + sentence); });
    return runProgram(argc, argv, request.arguments, request);
}
