#pragma once

#include <QCoreApplication>
#include <QApplication>

namespace vorsett {

// The one widget application object of a test binary, made on first use (tests
// run with the offscreen platform).
inline void ensureQtApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    static int argc = 1;
    static char name[] = "vorsett_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}

}  // namespace vorsett
