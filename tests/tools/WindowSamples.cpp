#include "tools/WindowSamples.h"

#include "windows/ui/InsightsWindowController.h"
#include "windows/ui/SettingsWindowController.h"
#include "windows/ui/WelcomeWindowController.h"

namespace vorsett::test {

namespace {

WindowSample insightsSample() {
    SwitchStatistics statistics{2431,
                                1037,
                                412,
                                {{"org.mozilla.firefox", 812},
                                 {"org.gnome.Terminal", 640},
                                 {"com.jetbrains.intellij", 233},
                                 {"org.example.mail", 97},
                                 {"org.example.chat", 4},
                                 {"org.example.notes", 2}}};
    auto window = std::make_unique<InsightsWindowController>(InsightsWindowController::Sources{
        [statistics] { return statistics; },
        [](const std::string& identifier) -> std::optional<std::string> {
            if (identifier == "org.mozilla.firefox") {
                return "Firefox";
            }
            if (identifier == "org.gnome.Terminal") {
                return "Terminal.app";
            }
            return std::nullopt;
        },
        {}});
    InsightsWindowController* raw = window.get();
    return {"insights", std::move(window), [raw] { raw->showWindow(); }, nullptr};
}

WindowSample emptyInsightsSample() {
    auto window = std::make_unique<InsightsWindowController>(
        InsightsWindowController::Sources{[] { return SwitchStatistics{}; }, {}, {}});
    InsightsWindowController* raw = window.get();
    return {"insights-empty", std::move(window), [raw] { raw->showWindow(); }, nullptr};
}

struct SamplePermissions : PermissionProviding {
    bool isAccessibilityGranted() const override { return true; }
    bool isScreenRecordingGranted() const override { return false; }
    void requestAccessibility() override {}
    void requestScreenRecording() override {}
};

struct SampleLoginItem : LaunchAtLoginManaging {
    std::optional<std::string> setEnabled(bool) override { return std::nullopt; }
    LaunchAtLoginStatus status() const override { return LaunchAtLoginStatus::enabled; }
};

WindowSample settingsSample(SettingsPane pane) {
    auto settings = std::make_shared<AppSettings>(UserDefaults::makeVolatile());
    settings->setSearchShortcut(KeyboardShortcut(3, ModifierFlags::control, "F"));
    // The key belongs to the running Terminal below, so it is listed once.
    settings->addApplicationKey({"org.example.Terminal", "Terminal", std::nullopt});
    settings->setApplicationKey(KeyboardShortcut(17, 0, "T"), "org.example.Terminal");
    SettingsWindowController::Dependencies dependencies;
    dependencies.settings = settings;
    dependencies.permissions = std::make_shared<SamplePermissions>();
    dependencies.launchAtLogin = std::make_shared<SampleLoginItem>();
    dependencies.runningApplications = [] {
        std::vector<RunningApplication> running;
        for (const char* name : {"Firefox", "Terminal", "Files", "Editor 10", "Editor 2"}) {
            RunningApplication application;
            application.bundleIdentifier = std::string("org.example.") + name;
            application.localizedName = name;
            running.push_back(application);
        }
        return running;
    };
    dependencies.ownBundleIdentifier = "app.quorvell.Vorsett";
    // Discord is installed, so the applications pane opens on its detail
    // with the integration switches.
    dependencies.locateApplication = [](const std::string& identifier) {
        return identifier == "com.hnc.Discord"
                   ? std::optional<std::string>("/usr/share/applications/discord.desktop")
                   : std::nullopt;
    };
    dependencies.screenTimeLimiting = [] { return false; };
    auto window = std::make_unique<SettingsWindowController>(std::move(dependencies));
    SettingsWindowController* raw = window.get();
    return {"settings-" + std::string(rawValue(pane)), std::move(window),
            [raw, pane] {
                raw->showWindow();
                raw->selectPane(pane);
            },
            settings};
}

struct TogglePermissions : PermissionProviding {
    bool accessibility = false;
    bool screenRecording = false;
    bool isAccessibilityGranted() const override { return accessibility; }
    bool isScreenRecordingGranted() const override { return screenRecording; }
    void requestAccessibility() override {}
    void requestScreenRecording() override {}
};

WindowSample welcomeSample(const std::string& name, bool accessibility, bool screenRecording) {
    auto settings = std::make_shared<AppSettings>(UserDefaults::makeVolatile());
    auto permissions = std::make_shared<TogglePermissions>();
    permissions->accessibility = accessibility;
    permissions->screenRecording = screenRecording;
    auto window = std::make_unique<WelcomeWindowController>(
        WelcomeFlow::Dependencies{settings,
                                  permissions,
                                  std::make_shared<SampleLoginItem>(),
                                  [] { return false; },
                                  {},
                                  {},
                                  {},
                                  false});
    WelcomeWindowController* raw = window.get();
    return {name, std::move(window), [raw] { raw->showWindow(); }, permissions};
}

}  // namespace

std::vector<WindowSample> makeWindowSamples() {
    std::vector<WindowSample> samples;
    samples.push_back(insightsSample());
    samples.push_back(emptyInsightsSample());
    samples.push_back(welcomeSample("welcome", false, false));
    samples.push_back(welcomeSample("welcome-ready", true, true));
    for (SettingsPane pane : allSettingsPanes) {
        samples.push_back(settingsSample(pane));
    }
    return samples;
}

}  // namespace vorsett::test
