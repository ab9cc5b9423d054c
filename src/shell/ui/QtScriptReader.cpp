#include "shell/ui/QtScriptReader.h"

#include <unistd.h>

#include <cerrno>

#include "modes/CommandLineMode.h"

namespace vorsett {

namespace {

// A script line longer than this is not a command; it is dropped.
constexpr std::size_t maximumLineLength = 4096;

}  // namespace

QtScriptReader::QtScriptReader(int descriptor, Handler handler, std::function<void()> inputDidEnd)
    : descriptor_(descriptor),
      handler_(std::move(handler)),
      inputDidEnd_(std::move(inputDidEnd)),
      self_(std::make_shared<QtScriptReader*>(this)) {
    notifier_ = std::make_unique<QSocketNotifier>(descriptor_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readAvailable(); });
}

QtScriptReader::~QtScriptReader() {
    *self_ = nullptr;
}

void QtScriptReader::readAvailable() {
    char buffer[1024];
    const ssize_t count = ::read(descriptor_, buffer, sizeof buffer);
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
        return;
    }
    if (count <= 0) {
        inputEnded_ = true;
        notifier_->setEnabled(false);
        // The last line of a script need not end in a line feed.
        if (!pending_.empty() && pending_.back() != '\n') {
            pending_.push_back('\n');
        }
    } else {
        pending_.append(buffer, static_cast<std::size_t>(count));
    }
    handleBufferedLines();
}

void QtScriptReader::handleBufferedLines() {
    handingOver_ = true;
    std::size_t end = 0;
    while (!awaitingReply_ && (end = pending_.find('\n')) != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Nothing more is read while the command runs: the next one waits
        // in the descriptor until this one has finished.
        awaitingReply_ = true;
        notifier_->setEnabled(false);
        std::weak_ptr<QtScriptReader*> weakSelf = self_;
        auto answered = std::make_shared<bool>(false);
        handler_(line, [weakSelf, answered](std::optional<std::string> reply) {
            std::shared_ptr<QtScriptReader*> self = weakSelf.lock();
            if (!*answered && self && *self != nullptr) {
                *answered = true;
                (*self)->lineDidFinish(reply);
            }
        });
    }
    handingOver_ = false;
    if (pending_.find('\n') == std::string::npos && pending_.size() > maximumLineLength) {
        pending_.clear();
    }
    if (!awaitingReply_ && !inputEnded_) {
        notifier_->setEnabled(true);
    }
    if (!awaitingReply_ && inputEnded_ && pending_.find('\n') == std::string::npos &&
        !endReported_) {
        endReported_ = true;
        if (inputDidEnd_) {
            inputDidEnd_();
        }
    }
}

void QtScriptReader::lineDidFinish(const std::optional<std::string>& reply) {
    if (reply) {
        writeLineToDescriptor(STDOUT_FILENO, *reply);
    }
    awaitingReply_ = false;
    if (!handingOver_) {
        handleBufferedLines();
    }
}

}  // namespace vorsett
