#include "shell/ui/QtScriptReader.h"

#include <unistd.h>

#include <cerrno>

#include "modes/CommandLineMode.h"

namespace vorsett {

namespace {

// A script line longer than this is not a command; it is dropped.
constexpr std::size_t maximumLineLength = 4096;

}  // namespace

QtScriptReader::QtScriptReader(int descriptor, Handler handler)
    : descriptor_(descriptor), handler_(std::move(handler)) {
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readAvailable(); });
}

QtScriptReader::~QtScriptReader() = default;

void QtScriptReader::readAvailable() {
    char buffer[1024];
    const ssize_t count = ::read(descriptor_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (count <= 0) {
        notifier_->setEnabled(false);
        return;
    }
    pending_.append(buffer, static_cast<std::size_t>(count));
    std::size_t end = 0;
    while ((end = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (std::optional<std::string> reply = handler_(line)) {
            writeLineToDescriptor(STDOUT_FILENO, *reply);
        }
    }
    if (pending_.size() > maximumLineLength) {
        pending_.clear();
    }
}

}  // namespace vorsett
