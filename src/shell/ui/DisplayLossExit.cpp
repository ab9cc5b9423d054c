#include "shell/ui/DisplayLossExit.h"

#include <unistd.h>

#include <cassert>
#include <utility>

#include "modes/CommandLineMode.h"

namespace vorsett {

namespace {

// Set and cleared on the main thread, read by the warning's thread; a
// warning on another thread does nothing with it.
DisplayLossExit* armed = nullptr;

}  // namespace

DisplayLossExit::DisplayLossExit(std::function<bool()> connectionBroke,
                                 std::function<void()> terminate, std::string line)
    : connectionBroke_(std::move(connectionBroke)),
      terminate_(std::move(terminate)),
      line_(std::move(line)) {
    assert(armed == nullptr && "one program, one display");
    armed = this;
}

DisplayLossExit::~DisplayLossExit() {
    armed = nullptr;
}

void DisplayLossExit::toolkitWarned() {
    DisplayLossExit* self = armed;
    if (self == nullptr || std::this_thread::get_id() != self->mainThread_) {
        return;
    }
    if (!self->connectionBroke_()) {
        return;
    }
    armed = nullptr;
    // Should a step hang on the dead connection, the default action of the
    // alarm ends the process all the same.
    ::alarm(terminationLimitSeconds);
    self->terminate_();
    writeStandardError(self->line_);
    // The toolkit would end the process now without its server; nothing of
    // its teardown is left to do for the user.
    ::_exit(0);
}

}  // namespace vorsett
