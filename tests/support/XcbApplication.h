#pragma once

#include <QApplication>
#include <QByteArray>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A Qt application of the test process on `display`'s X server, for one
// case; the process's DISPLAY is put back when it goes.
namespace vorsett::test {

class XcbApplication {
  public:
    explicit XcbApplication(const std::string& display) {
        if (qEnvironmentVariableIsSet("DISPLAY")) {
            previousDisplay_ = qgetenv("DISPLAY");
        }
        qputenv("DISPLAY", QByteArray::fromStdString(display));
        // Qt takes the options it understands out of the arguments and keeps
        // them for the application's life: each application has its own
        // copy, or a second one in the process would find no "-platform"
        // and fall back to the environment's platform.
        for (std::string& argument : arguments_) {
            argv_.push_back(argument.data());
        }
        argv_.push_back(nullptr);
        application_ = std::make_unique<QApplication>(argc_, argv_.data());
    }
    ~XcbApplication() {
        application_.reset();
        // A display that was not set is unset again: an empty one is not the same, and the
        // accessibility registry that a later desktop session starts from this process's
        // environment quits on it.
        if (previousDisplay_) {
            qputenv("DISPLAY", *previousDisplay_);
        } else {
            qunsetenv("DISPLAY");
        }
    }
    XcbApplication(const XcbApplication&) = delete;
    XcbApplication& operator=(const XcbApplication&) = delete;

  private:
    std::optional<QByteArray> previousDisplay_;
    std::vector<std::string> arguments_{"vorsett_x11_tests", "-platform", "xcb"};
    std::vector<char*> argv_;
    int argc_ = 3;
    std::unique_ptr<QApplication> application_;
};

}  // namespace vorsett::test
