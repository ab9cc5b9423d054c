#include "windows/ui/ProgramWindows.h"

#include "windows/ui/InsightsWindow.h"
#include "windows/ui/SettingsWindow.h"
#include "windows/ui/ShortcutRecorderControl.h"
#include "windows/ui/WelcomeWindow.h"

namespace vorsett {

ProgramWindows::ProgramWindows(Factories factories) : factories_(std::move(factories)) {}

ProgramWindows::~ProgramWindows() = default;

WelcomeWindow& ProgramWindows::welcome() {
    if (!welcome_) {
        welcome_ = factories_.welcome();
    }
    return *welcome_;
}

SettingsWindow& ProgramWindows::settings() {
    if (!settings_) {
        settings_ = factories_.settings();
    }
    return *settings_;
}

InsightsWindow& ProgramWindows::insights() {
    if (!insights_) {
        insights_ = factories_.insights();
    }
    return *insights_;
}

void ProgramWindows::showWelcome() {
    welcome().showWindow();
}

void ProgramWindows::showSettings() {
    settings().showWindow();
}

void ProgramWindows::showInsights() {
    insights().showWindow();
}

void ProgramWindows::stopShortcutRecording() {
    if (settings_) {
        settings_->stopShortcutRecording();
    }
    if (welcome_) {
        welcome_->forwardRecorder()->recorder().stopRecording();
    }
}

}  // namespace vorsett
