#include "windows/ui/WelcomeWindowController.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

#include "overlay/theme/ui/MistStartButton.h"
#include "overlay/theme/ui/MistSwitch.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/Strings.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "windows/ui/ProgramWindows.h"
#include "windows/ui/ShortcutRecorderControl.h"

namespace vorsett {
namespace welcomewindow_test {
namespace {

struct Permissions : PermissionProviding {
    bool accessibility = false;
    bool screenRecording = false;
    bool isAccessibilityGranted() const override { return accessibility; }
    bool isScreenRecordingGranted() const override { return screenRecording; }
    void requestAccessibility() override {}
    void requestScreenRecording() override {}
};

struct LoginItem : LaunchAtLoginManaging {
    bool enabled = false;
    std::optional<std::string> setEnabled(bool value) override {
        enabled = value;
        return std::nullopt;
    }
    LaunchAtLoginStatus status() const override {
        return enabled ? LaunchAtLoginStatus::enabled : LaunchAtLoginStatus::disabled;
    }
};

class WelcomeWindowControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        window = std::make_unique<WelcomeWindowController>(
            WelcomeFlow::Dependencies{settings,
                                      permissions,
                                      std::make_shared<LoginItem>(),
                                      [] { return false; },
                                      {},
                                      [this] { ++cacheClears; },
                                      {},
                                      false});
    }

    void escape(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, modifiers);
        QCoreApplication::sendEvent(window.get(), &press);
    }

    ScopedInstall<Runtime> installRuntime{std::make_shared<VirtualRuntime>()};
    ScopedInstall<SymbolImageSource> symbols{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> system{std::make_shared<StandardSystemAppearance>()};
    std::shared_ptr<AppSettings> settings =
        std::make_shared<AppSettings>(UserDefaults::makeVolatile());
    std::shared_ptr<Permissions> permissions = std::make_shared<Permissions>();
    std::unique_ptr<WelcomeWindowController> window;
    int cacheClears = 0;
};

TEST_F(WelcomeWindowControllerTest, EscapeClosesOnlyOnceAccessibilityIsOn) {
    window->showWindow();
    escape();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->heading()->text().toStdString(), localizedString("welcome_heading"));
    EXPECT_FALSE(window->startButton()->isEnabled());
    EXPECT_FALSE(settings->defaults().boolForKey(AppSettings::Key::completedWelcome));

    permissions->accessibility = true;
    window->pollPermissions();
    EXPECT_EQ(window->heading()->text().toStdString(), localizedString("welcome_ready_heading"));
    EXPECT_TRUE(window->startButton()->isEnabled());
    escape(Qt::ShiftModifier);
    EXPECT_TRUE(window->isVisible());
    escape();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(settings->defaults().boolForKey(AppSettings::Key::completedWelcome));
}

TEST_F(WelcomeWindowControllerTest, TheDoneButtonCompletesAndCloses) {
    permissions->accessibility = true;
    window->showWindow();
    window->startButton()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(settings->defaults().boolForKey(AppSettings::Key::completedWelcome));
}

TEST_F(WelcomeWindowControllerTest, ControlsChangeTheStoredSettings) {
    window->showWindow();
    window->previewSwitch()->click();
    EXPECT_EQ(settings->defaults().boolForKey(AppSettings::Key::previewsEnabled),
              window->previewSwitch()->isChecked());
    window->launchSwitch()->click();
    EXPECT_EQ(settings->defaults().boolForKey(AppSettings::Key::launchAtLogin),
              window->launchSwitch()->isChecked());

    ShortcutRecorderControl* forward = window->forwardRecorder();
    forward->click();
    forward->recorder().capture(KeyboardShortcut(18, ModifierFlags::command, "1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->errorLabel()->text().toStdString(), localizedString("shortcut_unavailable"));
    EXPECT_EQ(settings->forwardShortcut(), AppSettings::defaultForwardShortcut());
    forward->click();
    forward->recorder().capture(KeyboardShortcut(18, ModifierFlags::control, "1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(settings->forwardShortcut(), KeyboardShortcut(18, ModifierFlags::control, "1"));
    EXPECT_TRUE(window->errorLabel()->isHidden());
    EXPECT_EQ(forward->text(), "Ctrl+1");
}

TEST_F(WelcomeWindowControllerTest, ProgramWindowsMakeEachWindowOnceAndStopItsRecording) {
    int made = 0;
    ProgramWindows windows({[&] {
                                ++made;
                                return std::make_unique<WelcomeWindowController>(
                                    WelcomeFlow::Dependencies{settings,
                                                              permissions,
                                                              std::make_shared<LoginItem>(),
                                                              [] { return false; },
                                                              {},
                                                              {},
                                                              {},
                                                              false});
                            },
                            {},
                            {}});
    windows.stopShortcutRecording();  // nothing made yet: nothing to stop
    windows.showWelcome();
    windows.showWelcome();
    EXPECT_EQ(made, 1);
    std::vector<bool> states;
    windows.welcome().forwardRecorder()->recorder().setRecordingStateHandler(
        [&](bool recording) { states.push_back(recording); });
    windows.welcome().forwardRecorder()->click();
    windows.stopShortcutRecording();
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace welcomewindow_test
}  // namespace vorsett
