#include "shell/ui/TerminationSignals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>

#include "shell/ui/QtApplicationHost.h"

namespace vorsett {

namespace {

// Ctrl+C, `kill`, and the hang-up a terminal sends as it closes (or a
// session as it ends): each is a request to quit.
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

TerminationSignals::TerminationSignals() {
    if (::pipe2(pipe_, O_CLOEXEC) != 0) {
        pipe_[0] = pipe_[1] = -1;
        return;
    }
    writeEnd_ = pipe_[1];
    struct sigaction action {};
    action.sa_handler = [](int signal) {
        const int saved = errno;
        // The byte is the signal's number, which a wait reports.
        const char byte = static_cast<char>(signal);
        [[maybe_unused]] ssize_t n = ::write(writeEnd_, &byte, 1);
        errno = saved;
    };
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : endingSignals) {
        // A hang-up ignored by whoever started the program (`nohup`) stays
        // ignored: the program was meant to outlive its terminal.
        struct sigaction inherited {};
        if (signal == SIGHUP && ::sigaction(signal, nullptr, &inherited) == 0 &&
            inherited.sa_handler == SIG_IGN) {
            continue;
        }
        ::sigaction(signal, &action, nullptr);
        handled_.push_back(signal);
    }
}

TerminationSignals::~TerminationSignals() {
    for (int signal : handled_) {
        ::signal(signal, SIG_DFL);
    }
    notifier_.reset();
    writeEnd_ = -1;
    if (pipe_[0] >= 0) {
        ::close(pipe_[0]);
        ::close(pipe_[1]);
    }
}

bool TerminationSignals::waitForSignal(int milliseconds) {
    if (received_ || pipe_[0] < 0) {
        return received_;
    }
    pollfd entry{pipe_[0], POLLIN, 0};
    if (::poll(&entry, 1, milliseconds) > 0) {
        char byte = 0;
        received_ = ::read(pipe_[0], &byte, 1) == 1;
        signal_ = received_ ? static_cast<unsigned char>(byte) : 0;
    }
    return received_;
}

void TerminationSignals::watch() {
    if (pipe_[0] < 0) {
        return;
    }
    if (received_) {
        QTimer::singleShot(0, qApp, [] { QtApplicationHost::endEventLoop(); });
    }
    notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        char byte = 0;
        [[maybe_unused]] ssize_t n = ::read(pipe_[0], &byte, 1);
        QtApplicationHost::endEventLoop();
    });
}

}  // namespace vorsett
