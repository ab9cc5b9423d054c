#include "windows/ui/WindowSamples.h"

#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <set>

#include "overlay/theme/ui/MistSwitch.h"
#include "platform/Runtime.h"
#include "platform/Strings.h"
#include "support/TemporaryFolder.h"
#include "switching/ApplicationCatalog.h"
#include "windows/ui/InsightsWindowController.h"
#include "windows/ui/SettingsWindowController.h"
#include "windows/ui/ShortcutRecorderControl.h"
#include "windows/ui/WelcomeWindowController.h"

namespace vorsett::test {

namespace {

// Insights ----------------------------------------------------------------------------

WindowSample insightsSample(const std::string& name, SwitchStatistics statistics,
                            std::map<std::string, std::string> names = {}) {
    auto window = std::make_unique<InsightsWindowController>(InsightsWindowController::Sources{
        [statistics] { return statistics; },
        [names](const std::string& identifier) -> std::optional<std::string> {
            auto found = names.find(identifier);
            return found != names.end() ? std::optional<std::string>(found->second) : std::nullopt;
        },
        {},
        {}});
    InsightsWindowController* raw = window.get();
    return {name, std::move(window), [raw] { raw->showWindow(); }, nullptr};
}

void addInsightsSamples(std::vector<WindowSample>& samples) {
    samples.push_back(insightsSample(
        "insights",
        {2431,
         1037,
         412,
         {{"org.mozilla.firefox", 812},
          {"org.gnome.Terminal", 640},
          {"com.jetbrains.intellij", 233},
          {"org.example.mail", 97},
          {"org.example.chat", 4},
          {"org.example.notes", 2}}},
        {{"org.mozilla.firefox", "Firefox"}, {"org.gnome.Terminal", "Terminal.app"}}));
    samples.push_back(insightsSample("insights-empty", {}));
    samples.push_back(insightsSample("insights-one", {1, 1, 0, {{"org.example.Terminal", 1}}},
                                     {{"org.example.Terminal", "Terminal"}}));
    samples.push_back(insightsSample(
        "insights-three", {3, 1, 1, {{"org.example.Terminal", 2}, {"org.example.Files", 1}}},
        {{"org.example.Terminal", "Terminal"}, {"org.example.Files", "Files"}}));
    // Counts with five digits and grouping, and a name too long for its row.
    samples.push_back(insightsSample(
        "insights-large",
        {1234567,
         400000,
         98765,
         {{"org.example.Terminal", 12345}, {"org.example.long", 9876}, {"org.example.Files", 123}}},
        {{"org.example.Terminal", "Terminal"},
         {"org.example.long", "An Application With A Name Much Too Long For Its Row In Insights"},
         {"org.example.Files", "Files"}}));
    samples.push_back(insightsSample("insights-hostile", {5, 0, 0, {{"org.example.hostile", 5}}},
                                     {{"org.example.hostile", hostileApplicationName}}));
}

// Settings ----------------------------------------------------------------------------

struct SamplePermissions : PermissionProviding {
    bool accessibility = true;
    bool screenRecording = false;
    bool isAccessibilityGranted() const override { return accessibility; }
    bool isScreenRecordingGranted() const override { return screenRecording; }
    void requestAccessibility() override {}
    void requestScreenRecording() override {}
};

struct SampleLoginItem : LaunchAtLoginManaging {
    std::optional<std::string> failure;
    std::optional<std::string> setEnabled(bool) override { return failure; }
    LaunchAtLoginStatus status() const override { return LaunchAtLoginStatus::enabled; }
};

// A drawn application icon: a rounded square in a colour of its own.
QImage sampleIcon() {
    QImage image(44, 44, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(52, 120, 246));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(2, 2, 40, 40), 9, 9);
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(11, 14, 22, 16));
    return image;
}

RunningApplication running(const std::string& identifier, const std::string& name) {
    RunningApplication application;
    application.bundleIdentifier = identifier;
    application.localizedName = name;
    return application;
}

// What a settings sample changes of the usual fakes before the window is made.
struct SettingsState {
    // Read at every poll, so a sample can turn it on while shown.
    std::shared_ptr<bool> captureUnavailable = std::make_shared<bool>(false);
    // Why the keys could not be caught, as the desktop said.
    std::optional<std::string> captureFailure;
    std::optional<std::string> tabsUnavailableReason;
    std::optional<std::string> loginItemFailure;
    bool screenTimeLimiting = false;
    std::vector<RunningApplication> running{
        vorsett::test::running("org.example.Firefox", "Firefox"),
        vorsett::test::running("org.example.Terminal", "Terminal"),
        vorsett::test::running("org.example.Files", "Files"),
        vorsett::test::running("org.example.Editor 10", "Editor 10"),
        vorsett::test::running("org.example.Editor 2", "Editor 2")};
    // Installed applications the window can find.
    std::set<std::string> installed{"com.hnc.Discord"};
    // Finds them instead, when set.
    ApplicationLocator locate;
    // Held as long as the window.
    std::shared_ptr<void> keepAlive;
    std::function<void(AppSettings&)> configure;
    // The screen the window keeps within.
    QRect screen{0, 0, 1280, 1000};
    // Run once the window shows its pane.
    std::function<void(SettingsWindowController&)> act;
};

WindowSample settingsSample(const std::string& name, SettingsPane pane, SettingsState state) {
    auto settings = std::make_shared<AppSettings>(UserDefaults::makeVolatile());
    settings->setSearchShortcut(KeyboardShortcut(3, ModifierFlags::control, "F"));
    // The key belongs to the running Terminal, so it is listed once.
    settings->addApplicationKey({"org.example.Terminal", "Terminal", std::nullopt});
    settings->setApplicationKey(KeyboardShortcut(17, 0, "T"), "org.example.Terminal");
    if (state.configure) {
        state.configure(*settings);
    }
    auto loginItem = std::make_shared<SampleLoginItem>();
    loginItem->failure = state.loginItemFailure;
    SettingsWindowController::Dependencies dependencies;
    dependencies.settings = settings;
    dependencies.permissions = std::make_shared<SamplePermissions>();
    dependencies.launchAtLogin = loginItem;
    dependencies.runningApplications = [running = state.running] { return running; };
    dependencies.ownBundleIdentifier = "app.quorvell.Vorsett";
    // A desktop with an accessibility bus, which can turn its accessibility on.
    dependencies.askApplicationsForTabs = [](bool) {};
    // Discord is installed, so the applications pane can show its detail
    // with the integration switches.
    dependencies.locateApplication = [installed = state.installed](const std::string& identifier) {
        return installed.count(identifier) != 0
                   ? std::optional<std::string>("/usr/share/applications/" + identifier +
                                                ".desktop")
                   : std::nullopt;
    };
    if (state.locate) {
        dependencies.locateApplication = state.locate;
    }
    // Files has an icon of its own; the others show the placeholder.
    dependencies.applicationIcon = [](const AppSettings::CollapsedApplication& application) {
        return application.bundleIdentifier == "org.example.Files" ? sampleIcon() : QImage();
    };
    dependencies.screenTimeLimiting = [limiting = state.screenTimeLimiting] { return limiting; };
    dependencies.shortcutCaptureUnavailable = [unavailable = state.captureUnavailable] {
        return *unavailable;
    };
    dependencies.shortcutCaptureFailure = [failure = state.captureFailure] { return failure; };
    dependencies.tabsUnavailableReason = [reason = state.tabsUnavailableReason] { return reason; };
    dependencies.visibleFrame = [screen = state.screen] { return std::optional<QRect>(screen); };
    auto window = std::make_unique<SettingsWindowController>(std::move(dependencies));
    SettingsWindowController* raw = window.get();
    return {name, std::move(window),
            [raw, pane, act = state.act] {
                raw->showWindow();
                raw->selectPane(pane);
                if (act) {
                    act(*raw);
                }
            },
            std::make_shared<std::pair<std::shared_ptr<AppSettings>, std::shared_ptr<void>>>(
                settings, state.keepAlive)};
}

// Slack installed from Flathub and not running: the program's own catalog
// finds it by the Flatpak's desktop entry, and its detail offers the
// workspace switches.
SettingsState installedChatState() {
    struct Installed {
        TemporaryFolder folder;
        std::shared_ptr<ApplicationCatalog> catalog;
    };
    auto installed = std::make_shared<Installed>();
    installed->folder.write("applications/com.slack.Slack.desktop",
                            "[Desktop Entry]\nType=Application\nName=Slack\n"
                            "Exec=/usr/bin/flatpak run com.slack.Slack\n");
    installed->catalog = std::make_shared<ApplicationCatalog>(
        runtime().makeQueue("app.quorvell.Vorsett.application-catalog", QualityOfService::utility),
        std::vector<std::string>{(installed->folder.path() / "applications").string()});
    SettingsState state;
    state.installed = {};
    state.locate = [catalog = installed->catalog](const std::string& identifier) {
        std::optional<InstalledApplication> found = catalog->installedApplication(identifier);
        return found ? std::optional<std::string>(found->url) : std::nullopt;
    };
    state.keepAlive = installed;
    state.act = [](SettingsWindowController& window) {
        for (QListWidget* list : window.findChildren<QListWidget*>()) {
            const QList<QListWidgetItem*> slack = list->findItems("Slack", Qt::MatchExactly);
            if (!slack.isEmpty()) {
                list->setCurrentItem(slack.front());
            }
        }
    };
    return state;
}

void addSettingsSamples(std::vector<WindowSample>& samples) {
    samples.push_back(
        settingsSample("settings-apps-installed-chat", SettingsPane::apps, installedChatState()));

    for (SettingsPane pane : allSettingsPanes) {
        // The applications pane opens on Discord's detail, the first in the
        // list, with its integration switches.
        SettingsState state;
        samples.push_back(settingsSample("settings-" + std::string(rawValue(pane)), pane, state));
    }

    // The first start on a window manager that holds Alt-Tab itself, without
    // an accessibility bus, while a screen-time tool hides the windows: the
    // poll finds the keys cannot be caught once the window shows.
    SettingsState failing;
    failing.tabsUnavailableReason = "no accessibility bus: The name org.a11y.Bus was not provided";
    failing.screenTimeLimiting = true;
    failing.act = [unavailable = failing.captureUnavailable](SettingsWindowController& window) {
        *unavailable = true;
        window.pollPermissions();
    };
    samples.push_back(
        settingsSample("settings-general-capture-failure", SettingsPane::general, failing));

    // A window manager that holds Alt-Tab itself, on a desktop with an
    // accessibility bus: the desktop's reason is shown under the failure, on
    // the two common laptop screens.
    for (const QRect& screen : {QRect(0, 0, 1280, 800), QRect(0, 0, 1024, 600)}) {
        SettingsState taken;
        taken.screen = screen;
        taken.captureFailure = localizedFormat("x11_shortcut_taken_by", "Alt+Tab", "Openbox");
        taken.act = [unavailable = taken.captureUnavailable](SettingsWindowController& window) {
            *unavailable = true;
            window.pollPermissions();
        };
        samples.push_back(
            settingsSample("settings-general-shortcut-taken-" + std::to_string(screen.height()),
                           SettingsPane::general, taken));
        if (screen.height() == 600) {
            // The shortcuts pane says so under the shortcut.
            samples.push_back(
                settingsSample("settings-keyboard-shortcut-taken", SettingsPane::keyboard, taken));
        }
    }

    // Starting at login could not be changed: the message line wraps below.
    SettingsState loginError;
    loginError.loginItemFailure =
        "could not write ~/.config/autostart/vorsett.desktop: the folder is read-only";
    loginError.act = [](SettingsWindowController& window) {
        if (MistSwitch* login = window.switchNamed(localizedString("settings_launch_at_login"))) {
            login->click();
        }
    };
    samples.push_back(
        settingsSample("settings-general-message", SettingsPane::general, loginError));

    // A custom reverse shortcut (its own row), numbered shortcuts locked by a
    // digit application key, and a refused shortcut's message.
    SettingsState keyboard;
    keyboard.configure = [](AppSettings& settings) {
        settings.setReverseShortcut(
            KeyboardShortcut(50, ModifierFlags::command | ModifierFlags::shift, "`"));
        settings.defaults().set(AppSettings::Key::numberedShortcutsEnabled, false);
        settings.addApplicationKey({"org.example.Files", "Files", std::nullopt});
        settings.setApplicationKey(KeyboardShortcut(18, 0, "1"), "org.example.Files");
    };
    keyboard.act = [](SettingsWindowController& window) {
        if (ShortcutRecorderControl* forward =
                window.recorderNamed(localizedString("shortcut_forward"))) {
            forward->click();
            forward->recorder().capture(KeyboardShortcut(1, ModifierFlags::command, "S"));
        }
    };
    samples.push_back(settingsSample("settings-keyboard-custom", SettingsPane::keyboard, keyboard));

    // A running application whose name would be markup, and one whose name
    // is too long for the list; the hostile one sorts first and is shown.
    SettingsState hostile;
    hostile.running = {
        running("org.example.hostile", hostileApplicationName),
        running("org.example.long", "An Application With A Name Much Too Long For The List"),
        running("org.example.Files", "Files")};
    samples.push_back(settingsSample("settings-apps-hostile", SettingsPane::apps, hostile));

    // A 1024 by 600 screen: the tallest pane scrolls under the selector.
    SettingsState shortScreen;
    shortScreen.screen = QRect(0, 0, 1024, 600);
    samples.push_back(
        settingsSample("settings-appearance-short-screen", SettingsPane::appearance, shortScreen));

    // Nothing to list: the detail asks for a selection.
    SettingsState empty;
    empty.running = {};
    empty.installed = {};
    empty.configure = [](AppSettings& settings) {
        settings.removeApplicationKey("org.example.Terminal");
    };
    samples.push_back(settingsSample("settings-apps-none", SettingsPane::apps, empty));
}

// Welcome -----------------------------------------------------------------------------

struct TogglePermissions : PermissionProviding {
    bool accessibility = false;
    bool screenRecording = false;
    bool isAccessibilityGranted() const override { return accessibility; }
    bool isScreenRecordingGranted() const override { return screenRecording; }
    void requestAccessibility() override {}
    void requestScreenRecording() override {}
};

struct WelcomeState {
    bool accessibility = false;
    bool screenRecording = false;
    bool captureUnavailable = false;
    bool relaunchPending = false;
    // A refused forward shortcut's message.
    bool refusedShortcut = false;
    // The screen the window keeps within.
    QRect visibleFrame{0, 0, 1280, 1000};
    // Why the keys could not be caught, as the desktop said.
    std::optional<std::string> captureFailure;
};

WindowSample welcomeSample(const std::string& name, WelcomeState state) {
    auto settings = std::make_shared<AppSettings>(UserDefaults::makeVolatile());
    settings->defaults().set(AppSettings::Key::screenRecordingRelaunchPending,
                             state.relaunchPending);
    auto permissions = std::make_shared<TogglePermissions>();
    permissions->accessibility = state.accessibility;
    permissions->screenRecording = state.screenRecording;
    WelcomeWindowController::VisibleFrame visibleFrame = [frame = state.visibleFrame] {
        return std::optional<QRect>(frame);
    };
    auto window = std::make_unique<WelcomeWindowController>(
        WelcomeFlow::Dependencies{settings,
                                  permissions,
                                  std::make_shared<SampleLoginItem>(),
                                  [unavailable = state.captureUnavailable] { return unavailable; },
                                  {},
                                  {},
                                  {},
                                  state.screenRecording,
                                  [failure = state.captureFailure] { return failure; }},
        visibleFrame);
    WelcomeWindowController* raw = window.get();
    auto keep = std::make_shared<
        std::pair<std::shared_ptr<AppSettings>, std::shared_ptr<TogglePermissions>>>(settings,
                                                                                     permissions);
    return {name, std::move(window),
            [raw, refused = state.refusedShortcut] {
                raw->showWindow();
                if (refused) {
                    raw->forwardRecorder()->click();
                    raw->forwardRecorder()->recorder().capture(
                        KeyboardShortcut(18, ModifierFlags::command, "1"));
                    raw->refreshState();
                }
            },
            keep};
}

void addWelcomeSamples(std::vector<WindowSample>& samples) {
    // Each sample names only what differs from a state, so adding a member to
    // the state changes no sample.
    const auto with = [](WelcomeState state, auto&& change) {
        change(state);
        return state;
    };
    WelcomeState granted;
    granted.accessibility = true;
    granted.screenRecording = true;
    const WelcomeState captureFailed =
        with(granted, [](WelcomeState& s) { s.captureUnavailable = true; });

    samples.push_back(welcomeSample("welcome", {}));
    samples.push_back(welcomeSample("welcome-ready", granted));
    samples.push_back(welcomeSample("welcome-capture-failure", captureFailed));
    // The desktop's reason is long: it wraps beside Retry, on a large and a
    // small screen.
    const std::string takenReason =
        "Alt+Tab is already taken by another program, most likely the window manager. Remove "
        "that key binding in its keyboard settings, or choose another shortcut in Vorsett's "
        "settings.";
    samples.push_back(welcomeSample("welcome-capture-failure-reason",
                                    with(captureFailed, [&](WelcomeState& s) {
                                        s.visibleFrame = QRect(0, 0, 1280, 800);
                                        s.captureFailure = takenReason;
                                    })));
    samples.push_back(welcomeSample("welcome-capture-failure-reason-short-screen",
                                    with(captureFailed, [&](WelcomeState& s) {
                                        s.visibleFrame = QRect(0, 0, 1024, 600);
                                        s.captureFailure = takenReason;
                                    })));
    samples.push_back(welcomeSample(
        "welcome-relaunch", with(granted, [](WelcomeState& s) { s.relaunchPending = true; })));
    samples.push_back(welcomeSample("welcome-refused-shortcut", with({}, [](WelcomeState& s) {
                                        s.accessibility = true;
                                        s.refusedShortcut = true;
                                    })));
    // A 1024 by 600 screen: the body scrolls, the footer stays in view.
    samples.push_back(welcomeSample("welcome-short-screen", with({}, [](WelcomeState& s) {
                                        s.visibleFrame = QRect(0, 0, 1024, 600);
                                    })));
}

}  // namespace

void applyDarkPalette(QWidget& window) {
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(40, 42, 48));
    palette.setColor(QPalette::WindowText, QColor(235, 235, 240));
    palette.setColor(QPalette::Base, QColor(30, 32, 36));
    palette.setColor(QPalette::Text, QColor(235, 235, 240));
    palette.setColor(QPalette::Button, QColor(52, 54, 60));
    palette.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    // Disabled controls are dimmed, as in any dark style.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, QColor(120, 122, 130));
    }
    window.setPalette(palette);
}

std::vector<WindowSample> makeWindowSamples() {
    std::vector<WindowSample> samples;
    addInsightsSamples(samples);
    addWelcomeSamples(samples);
    addSettingsSamples(samples);
    return samples;
}

}  // namespace vorsett::test
