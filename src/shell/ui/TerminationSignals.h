#pragma once

#include <signal.h>

#include <memory>
#include <vector>

class QSocketNotifier;

namespace vorsett {

// Ctrl+C, `kill` and a hang-up (the terminal that started the program
// closing, or the session ending) end the program through the same
// termination steps as the Quit command, so that what it changed on the
// desktop is put back: the signal handler only writes a byte to a pipe, and the
// event loop reads it. The handler is installed before anything slow starts,
// so a signal that comes early is kept until the loop runs. Main thread.
class TerminationSignals {
  public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // Waits at most `milliseconds` for a termination signal, before the event
    // loop runs; answers whether one came (it stays noted for `watch`).
    bool waitForSignal(int milliseconds);
    // The number of the signal `waitForSignal` saw; 0 before one came.
    int signalNumber() const { return signal_; }

    // Readable once a termination signal came, for a wait of its own to
    // watch (-1 when signals could not be set up). Reading it is left to
    // `waitForSignal` and `watch`.
    int descriptor() const { return pipe_[0]; }

    // Quits Qt's event loop at the first signal (at once when one came
    // already); call once the Qt application exists.
    void watch();

  private:
    static inline volatile sig_atomic_t writeEnd_ = -1;
    int pipe_[2] = {-1, -1};
    bool received_ = false;
    int signal_ = 0;
    // The signals whose handler this object installed.
    std::vector<int> handled_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vorsett
