#pragma once

#include <functional>
#include <memory>

namespace vorsett {

class InsightsWindowController;
class SettingsWindowController;
class WelcomeWindowController;

// The program's own windows, each made on first use and kept for the life of
// the process, shown again with the state it had. This is what the
// application shell calls to open them. Main thread only.
class ProgramWindows {
  public:
    struct Factories {
        std::function<std::unique_ptr<WelcomeWindowController>()> welcome;
        std::function<std::unique_ptr<SettingsWindowController>()> settings;
        std::function<std::unique_ptr<InsightsWindowController>()> insights;
    };

    explicit ProgramWindows(Factories factories);
    ~ProgramWindows();

    void showWelcome();
    // The welcome the user did not ask for: while one of the program's
    // windows has the keyboard, it opens behind it without taking the focus,
    // so that a key meant for that window never lands in the welcome.
    void showWelcomeUnasked();
    void showSettings();
    void showInsights();
    // Ends recording on every shortcut recorder of the windows made so far
    // (accessibility was revoked, or the event tap stopped).
    void stopShortcutRecording();

    WelcomeWindowController& welcome();
    SettingsWindowController& settings();
    InsightsWindowController& insights();

  private:
    Factories factories_;
    std::unique_ptr<WelcomeWindowController> welcome_;
    std::unique_ptr<SettingsWindowController> settings_;
    std::unique_ptr<InsightsWindowController> insights_;
};

}  // namespace vorsett
