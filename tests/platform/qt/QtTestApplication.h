#pragma once

#include <QApplication>
#include <QCoreApplication>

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
    // Never destroyed: tearing Qt down among the other exit-time destructors
    // can touch objects that are already gone.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

}  // namespace vorsett
