#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorsett {

// Reads lines from a descriptor (standard input) on Qt's event loop, without
// a thread of its own, and hands each whole line to the handler; a reply the
// handler answers is written to standard output as one line. A line is
// handed over only once the handler has answered the one before it, which
// it may do later on the main queue: a script's commands run one after the
// other however fast they arrive. At the end of the input it stops reading,
// finishes the lines it already has (a last one without its line end too),
// then calls `inputDidEnd` once. Main queue.
class QtScriptReader {
  public:
    // Called once per line, with the reply line if there is one.
    using Reply = std::function<void(std::optional<std::string> reply)>;
    using Handler = std::function<void(const std::string& line, Reply reply)>;

    QtScriptReader(int descriptor, Handler handler, std::function<void()> inputDidEnd = nullptr);
    ~QtScriptReader();
    QtScriptReader(const QtScriptReader&) = delete;
    QtScriptReader& operator=(const QtScriptReader&) = delete;

  private:
    void readAvailable();
    // Hands over the buffered lines, one at a time, while no line waits for
    // its reply.
    void handleBufferedLines();
    void lineDidFinish(const std::optional<std::string>& reply);

    int descriptor_;
    Handler handler_;
    std::function<void()> inputDidEnd_;
    std::string pending_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // A line was handed over and its reply has not come yet.
    bool awaitingReply_ = false;
    // Inside `handleBufferedLines`, which goes on by itself after a reply
    // given at once.
    bool handingOver_ = false;
    bool inputEnded_ = false;
    bool endReported_ = false;
    // Lets a reply that comes after the reader is gone find nothing to do.
    std::shared_ptr<QtScriptReader*> self_;
};

}  // namespace vorsett
