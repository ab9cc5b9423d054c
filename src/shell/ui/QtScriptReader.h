#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vorsett {

// Reads lines from a descriptor (standard input) on Qt's event loop, without
// a thread of its own, and hands each whole line to the handler; a reply the
// handler answers is written to standard output as one line. At the end of
// the input it stops reading. Main queue.
class QtScriptReader {
  public:
    using Handler = std::function<std::optional<std::string>(const std::string& line)>;

    QtScriptReader(int descriptor, Handler handler);
    ~QtScriptReader();
    QtScriptReader(const QtScriptReader&) = delete;
    QtScriptReader& operator=(const QtScriptReader&) = delete;

  private:
    void readAvailable();

    int descriptor_;
    Handler handler_;
    std::string pending_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vorsett
