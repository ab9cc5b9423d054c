#include "windows/ui/ProgramWindows.h"

#include <QApplication>

#include "platform/Confinement.h"
#include "windows/ui/InsightsWindowController.h"
#include "windows/ui/SettingsWindowController.h"
#include "windows/ui/ShortcutRecorderControl.h"
#include "windows/ui/WelcomeWindowController.h"

namespace vorsett {

ProgramWindows::ProgramWindows(Factories factories) : factories_(std::move(factories)) {}

ProgramWindows::~ProgramWindows() = default;

WelcomeWindowController& ProgramWindows::welcome() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!welcome_) {
        welcome_ = factories_.welcome();
    }
    return *welcome_;
}

SettingsWindowController& ProgramWindows::settings() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!settings_) {
        settings_ = factories_.settings();
    }
    return *settings_;
}

InsightsWindowController& ProgramWindows::insights() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!insights_) {
        insights_ = factories_.insights();
    }
    return *insights_;
}

void ProgramWindows::showWelcome() {
    VORSETT_ASSERT_MAIN_QUEUE();
    welcome().showWindow();
}

void ProgramWindows::showWelcomeUnasked() {
    VORSETT_ASSERT_MAIN_QUEUE();
    QWidget* typingIn = QApplication::activeWindow();
    const bool elsewhere = typingIn != nullptr && (!welcome_ || typingIn != welcome_.get());
    welcome().showWindow(elsewhere ? WelcomeWindowController::Focus::leave
                                   : WelcomeWindowController::Focus::take);
}

void ProgramWindows::showSettings() {
    VORSETT_ASSERT_MAIN_QUEUE();
    // Asked for from the welcome (its button, its keys): the settings open
    // over it, cascaded, rather than on a display of their own.
    std::optional<QRect> openedFrom;
    if (welcome_ && welcome_->isVisible() && welcome_->isActiveWindow()) {
        openedFrom = welcome_->frameGeometry();
    }
    settings().showWindow(openedFrom);
}

void ProgramWindows::showInsights() {
    VORSETT_ASSERT_MAIN_QUEUE();
    insights().showWindow();
}

void ProgramWindows::stopShortcutRecording() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (settings_) {
        settings_->stopShortcutRecording();
    }
    if (welcome_) {
        welcome_->forwardRecorder()->recorder().stopRecording();
    }
}

}  // namespace vorsett
