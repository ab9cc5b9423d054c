#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <functional>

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

// Runs Qt's events until `condition` holds, for at most ten seconds (window
// activation travels through the platform's event queue); answers whether
// it came to hold.
inline bool processEventsUntil(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

}  // namespace vorsett
