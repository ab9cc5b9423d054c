// The program's windows as the shell opens them: the status menu reaches the
// real settings window, and what the window changes reaches the controller.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <algorithm>

#include "overlay/theme/ui/MistSwitch.h"
#include "overlay/theme/ui/MistVerbButton.h"
#include "platform/MainQueueNotificationCenter.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/Strings.h"
#include "platform/Workspace.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "shell/ShellFakes.h"
#include "shell/ui/ProgramWindowOpening.h"
#include "windows/ui/InsightsWindowController.h"
#include "windows/ui/SettingsWindowController.h"
#include "windows/ui/ShortcutRecorderControl.h"
#include "windows/ui/WelcomeWindowController.h"

namespace vorsett::test {
namespace {

struct ProgramWindowsWorld : ShellWorld {
    std::shared_ptr<std::weak_ptr<AppController>> slot =
        std::make_shared<std::weak_ptr<AppController>>();
    std::shared_ptr<ProgramWindowOpening> opening;

    explicit ProgramWindowsWorld(
        std::function<std::shared_ptr<const Image>(const IconHandle&)> iconImages = nullptr,
        std::function<std::optional<std::string>(const std::string&)> installed = nullptr,
        std::function<std::optional<InstalledApplication>(const std::string&)> entries = nullptr) {
        ensureQtApplication();
        ProgramWindowOpening::Parts parts;
        parts.iconImages = std::move(iconImages);
        parts.locateInstalledApplication = std::move(installed);
        parts.installedApplication = std::move(entries);
        parts.settings = settings;
        parts.permissions = permissions;
        parts.launchAtLogin = launchAtLogin;
        parts.controller = slot;
        opening = std::make_shared<ProgramWindowOpening>(std::move(parts));
        windowOpening = opening;
        setFlag(AppSettings::Key::completedWelcome, true);
        make();
        *slot = controller;
    }
};

// A desktop where two applications run, one of them with an icon.
class IconWorkspace final : public Workspace {
  public:
    IconWorkspace()
        : workspaceCenter_(&runtime), defaultCenter_(&runtime), distributedCenter_(&runtime) {}
    std::vector<RunningApplication> runningApplications() override {
        RunningApplication withIcon;
        withIcon.bundleIdentifier = "org.example.red";
        withIcon.localizedName = "Red";
        withIcon.icon = IconHandle{7};
        RunningApplication without;
        without.bundleIdentifier = "org.example.plain";
        without.localizedName = "Plain";
        return {withIcon, without};
    }
    std::optional<RunningApplication> frontmostApplication() override { return std::nullopt; }
    std::optional<RunningApplication> runningApplication(ProcessIdentifier) override {
        return std::nullopt;
    }
    NotificationCenter& workspaceNotificationCenter() override { return workspaceCenter_; }
    NotificationCenter& defaultNotificationCenter() override { return defaultCenter_; }
    NotificationCenter& distributedNotificationCenter() override { return distributedCenter_; }
    WorkspaceOpenResult openURL(const std::string&) override {
        return WorkspaceOpenResult::failed(WorkspaceOpenError::unknownCode, "nothing opens here");
    }

  private:
    MainQueueNotificationCenter workspaceCenter_;
    MainQueueNotificationCenter defaultCenter_;
    MainQueueNotificationCenter distributedCenter_;
};

const MenuItemDescription& menuItem(const std::vector<MenuItemDescription>& menu,
                                    const std::string& title) {
    auto found = std::find_if(menu.begin(), menu.end(),
                              [&](const MenuItemDescription& item) { return item.title == title; });
    EXPECT_NE(found, menu.end()) << title;
    return *found;
}

TEST(ProgramWindowOpening, TheStatusMenusSettingsOpensTheWindowWhoseChangesReloadTheShortcuts) {
    ProgramWindowsWorld world;
    // The appearance pane draws the themes as the desktop's appearance shows them.
    ScopedInstall<SystemAppearance> appearance{std::make_shared<StandardSystemAppearance>()};
    world.controller->finishLaunching();
    const std::vector<MenuItemDescription> menu = world.controller->makeStatusMenu();
    menuItem(menu, localizedString("menu_settings")).action();
    SettingsWindowController& window = world.opening->windows().settings();
    EXPECT_TRUE(window.isVisible());

    window.selectPane(SettingsPane::appearance);
    const std::size_t before = world.log.size();
    MistSwitch* previews = window.switchNamed(localizedString("settings_previews"));
    ASSERT_NE(previews, nullptr);
    previews->setChecked(!previews->isChecked());
    EXPECT_EQ(world.eventsSince(before), (std::vector<std::string>{"interceptor.reloadShortcuts"}));

    // Once the controller is gone, a late change reaches nothing.
    world.controller.reset();
    previews->setChecked(!previews->isChecked());
    EXPECT_EQ(world.log.size(), before + 1);
    window.close();
}

// While a recorder records, the event tap takes the next key press for it,
// so a chord the switcher would act on can be recorded; then the keys are
// the switcher's again.
TEST(ProgramWindowOpening, ARecordingRecorderTakesTheNextKeyPressAtTheTap) {
    ProgramWindowsWorld world;
    // The welcome window draws its steps' symbols; the settings measure every
    // pane, the appearance pane's theme buttons among them, as they open.
    ScopedInstall<SymbolImageSource> symbols{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> appearance{std::make_shared<StandardSystemAppearance>()};
    world.controller->finishLaunching();
    world.opening->windows().showSettings();
    SettingsWindowController& window = world.opening->windows().settings();
    window.selectPane(SettingsPane::keyboard);
    ShortcutRecorderControl* forward = window.recorderNamed(localizedString("shortcut_forward"));
    ASSERT_NE(forward, nullptr);

    const std::size_t before = world.log.size();
    forward->click();
    FakeInterception* interception = world.switcher->interception.get();
    ASSERT_NE(interception, nullptr);
    ASSERT_TRUE(interception->capture);
    EXPECT_TRUE(forward->recordsAtTap());

    const KeyboardShortcut controlTab(48, ModifierFlags::control, "\u21E5");
    interception->capture(controlTab);
    EXPECT_EQ(world.settings->forwardShortcut(), controlTab);
    EXPECT_FALSE(forward->recorder().isRecording());
    EXPECT_FALSE(interception->capture) << "the keys are the switcher's again";
    EXPECT_EQ(
        world.eventsSince(before),
        (std::vector<std::string>{"interceptor.captureShortcut", "interceptor.reloadShortcuts",
                                  "interceptor.endShortcutCapture"}));

    // Without a running tap the recorder reads the keys it receives itself.
    interception->tap = false;
    forward->click();
    EXPECT_TRUE(forward->recorder().isRecording());
    EXPECT_FALSE(forward->recordsAtTap());
    forward->recorder().stopRecording();

    // The welcome window's recorder takes the same route.
    WelcomeWindowController& welcome = world.opening->windows().welcome();
    welcome.forwardRecorder()->click();
    EXPECT_TRUE(interception->capture);
    welcome.forwardRecorder()->recorder().stopRecording();
    EXPECT_FALSE(interception->capture);
    window.close();
}

// While the welcome is open, start at login is one value: both windows show
// the welcome's choice before it is completed, and a change in either shows
// in the other at its next tick.
TEST(ProgramWindowOpening, TheWelcomeAndTheSettingsShowTheSameStartAtLogin) {
    ProgramWindowsWorld world;
    ScopedInstall<SymbolImageSource> symbols{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> appearance{std::make_shared<StandardSystemAppearance>()};
    world.setFlag(AppSettings::Key::completedWelcome, false);
    world.opening->windows().showWelcome();
    world.opening->windows().showSettings();
    WelcomeWindowController& welcome = world.opening->windows().welcome();
    SettingsWindowController& settings = world.opening->windows().settings();
    MistSwitch* inSettings = settings.switchNamed(localizedString("settings_launch_at_login"));
    ASSERT_NE(inSettings, nullptr);
    // Nothing is registered until the welcome completes; its choice is on.
    EXPECT_TRUE(welcome.launchSwitch()->isChecked());
    EXPECT_TRUE(inSettings->isChecked());

    inSettings->click();
    welcome.pollPermissions();
    EXPECT_FALSE(welcome.launchSwitch()->isChecked());

    welcome.launchSwitch()->click();
    settings.pollPermissions();
    inSettings = settings.switchNamed(localizedString("settings_launch_at_login"));
    ASSERT_NE(inSettings, nullptr);
    EXPECT_TRUE(inSettings->isChecked());
    EXPECT_TRUE(welcome.launchSwitch()->isChecked());
    settings.close();
    welcome.close();
}

// Asked for from the welcome, the settings open over it cascaded: the
// welcome's edges show beside them, not its buttons as if they were the
// settings' own.
TEST(ProgramWindowOpening, SettingsAskedForFromTheWelcomeOpenCascadedOverIt) {
    ProgramWindowsWorld world;
    ScopedInstall<SymbolImageSource> symbols{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> appearance{std::make_shared<StandardSystemAppearance>()};
    world.setFlag(AppSettings::Key::completedWelcome, false);
    world.opening->windows().showWelcome();
    WelcomeWindowController& welcome = world.opening->windows().welcome();
    QApplication::processEvents();
    ASSERT_TRUE(welcome.isActiveWindow());
    welcome.settingsButton()->click();
    SettingsWindowController& settings = world.opening->windows().settings();
    ASSERT_TRUE(settings.isVisible());
    EXPECT_GE(settings.frameGeometry().left(), welcome.frameGeometry().left() + 40);
    EXPECT_GE(settings.frameGeometry().top(), welcome.frameGeometry().top() + 40);
    settings.close();
    welcome.close();
}

// The welcome the program shows again on its own (the shortcut still cannot
// be caught) leaves the keyboard with the settings the user opened from it
// and is typing in: a Return meant for them must not finish the welcome.
// With none of the program's windows in use, it takes the keyboard as when
// asked for.
TEST(ProgramWindowOpening, TheWelcomeShownUnaskedLeavesTheKeyboardWithTheSettings) {
    ProgramWindowsWorld world;
    ScopedInstall<SymbolImageSource> symbols{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> appearance{std::make_shared<StandardSystemAppearance>()};
    world.setFlag(AppSettings::Key::completedWelcome, false);
    WelcomeWindowController& welcome = world.opening->windows().welcome();
    world.opening->showWelcome();
    ASSERT_TRUE(processEventsUntil([&] { return welcome.isActiveWindow(); }));
    world.opening->showSettings();
    SettingsWindowController& settings = world.opening->windows().settings();
    ASSERT_TRUE(processEventsUntil([&] { return settings.isActiveWindow(); }));

    world.opening->showWelcomeUnasked();
    for (int turn = 0; turn < 20; ++turn) {
        QApplication::processEvents();
    }
    EXPECT_TRUE(welcome.isVisible());
    EXPECT_TRUE(settings.isActiveWindow());
    EXPECT_FALSE(welcome.isActiveWindow());

    settings.close();
    welcome.close();
    QApplication::processEvents();
    world.opening->showWelcomeUnasked();
    EXPECT_TRUE(processEventsUntil([&] { return welcome.isActiveWindow(); }));
    welcome.close();
}

TEST(ProgramWindowOpening, TheInsightsShowTheIconOfARunningApplication) {
    const std::uint32_t red = 0xFFFF0000;
    ProgramWindowsWorld world([red](const IconHandle& icon) -> std::shared_ptr<const Image> {
        if (icon.imageIdentifier != 7) {
            return nullptr;
        }
        return std::make_shared<Image>(32, 32, std::vector<std::uint32_t>(32 * 32, red));
    });
    ScopedInstall<Workspace> workspace{std::make_shared<IconWorkspace>()};
    ScopedInstall<SystemAppearance> appearance{std::make_shared<StandardSystemAppearance>()};
    ScopedInstall<SymbolImageSource> symbols{std::make_shared<SvgSymbolImageSource>()};
    for (const char* application : {"org.example.red", "org.example.plain"}) {
        SwitchRecord record;
        record.bundleIdentifier = application;
        world.controller->switchDidActivate(record);
    }
    world.opening->windows().showInsights();
    InsightsWindowController& window = world.opening->windows().insights();
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int redPixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            redPixels += image.pixel(x, y) == red ? 1 : 0;
        }
    }
    // The icon is drawn at 22 by 22 points.
    EXPECT_GE(redPixels, 22 * 22);
    window.close();
}

// An application switched to earlier and closed since (xterm's desktop entry
// is "debian-xterm") is named and drawn from its desktop entry, not shown as
// its identifier with the placeholder.
TEST(ProgramWindowOpening, TheInsightsNameAndDrawAClosedApplicationFromItsDesktopEntry) {
    const std::uint32_t blue = 0xFF0000FF;
    const std::uint32_t red = 0xFFFF0000;
    ProgramWindowsWorld world(
        [blue, red](const IconHandle& icon) -> std::shared_ptr<const Image> {
            if (icon.imageIdentifier != 9 && icon.imageIdentifier != 7) {
                return nullptr;
            }
            return std::make_shared<Image>(
                32, 32,
                std::vector<std::uint32_t>(32 * 32, icon.imageIdentifier == 9 ? blue : red));
        },
        nullptr,
        [](const std::string& identifier) -> std::optional<InstalledApplication> {
            if (identifier != "debian-xterm") {
                return std::nullopt;
            }
            return InstalledApplication("XTerm", "/usr/share/applications/debian-xterm.desktop",
                                        IconHandle{9}, identifier, std::nullopt, WindowState{});
        });
    ScopedInstall<Workspace> workspace{std::make_shared<IconWorkspace>()};
    ScopedInstall<SystemAppearance> appearance{std::make_shared<StandardSystemAppearance>()};
    ScopedInstall<SymbolImageSource> symbols{std::make_shared<SvgSymbolImageSource>()};
    SwitchRecord record;
    record.bundleIdentifier = "debian-xterm";
    world.controller->switchDidActivate(record);
    world.opening->windows().showInsights();
    InsightsWindowController& window = world.opening->windows().insights();
    ASSERT_TRUE(window.content().has_value());
    ASSERT_EQ(window.content()->topApplications.size(), 1u);
    EXPECT_EQ(window.content()->topApplications[0].name, "XTerm");
    const QImage image = window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    int bluePixels = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            bluePixels += image.pixel(x, y) == blue ? 1 : 0;
        }
    }
    EXPECT_GE(bluePixels, 22 * 22);
    window.close();

    // The settings window's list draws applications' icons the same way.
    world.opening->windows().showSettings();
    SettingsWindowController& settings = world.opening->windows().settings();
    settings.selectPane(SettingsPane::apps);
    QListWidget* list = settings.paneView()->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    const QList<QListWidgetItem*> found = list->findItems("Red", Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const QImage icon =
        found.front()->icon().pixmap(22, 22).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(icon.pixel(11, 11), red);
    settings.close();
}

// A supported application that is installed but not running is listed in the
// applications pane, found through its desktop entry; one that is neither
// running nor installed is not.
TEST(ProgramWindowOpening, TheApplicationsPaneListsSupportedApplicationsInstalledButNotRunning) {
    std::vector<std::string> asked;
    ProgramWindowsWorld world(nullptr, [&asked](const std::string& identifier) {
        asked.push_back(identifier);
        return identifier == "com.hnc.Discord"
                   ? std::optional<std::string>("/usr/share/applications/com.hnc.Discord.desktop")
                   : std::nullopt;
    });
    ScopedInstall<Workspace> workspace{std::make_shared<IconWorkspace>()};
    ScopedInstall<SystemAppearance> appearance{std::make_shared<StandardSystemAppearance>()};
    ScopedInstall<SymbolImageSource> symbols{std::make_shared<SvgSymbolImageSource>()};
    world.controller->finishLaunching();
    world.opening->windows().showSettings();
    SettingsWindowController& window = world.opening->windows().settings();
    window.selectPane(SettingsPane::apps);
    std::vector<std::string> listed;
    for (const auto& application : window.applications()) {
        listed.push_back(application.bundleIdentifier);
    }
    EXPECT_NE(std::find(listed.begin(), listed.end(), "com.hnc.Discord"), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), "org.example.red"), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "com.tinyspeck.slackmacgap"), listed.end());
    EXPECT_NE(std::find(asked.begin(), asked.end(), "com.tinyspeck.slackmacgap"), asked.end())
        << "every supported application is looked up";
    window.close();
}

}  // namespace
}  // namespace vorsett::test
