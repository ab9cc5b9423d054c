#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Installed.h"
#include "platform/Log.h"
#include "platform/PermissionProviding.h"
#include "platform/UserDefaults.h"
#include "platform/VirtualRuntime.h"
#include "settings/AppSettings.h"
#include "shell/AppController.h"
#include "shell/LaunchAtLogin.h"
#include "shell/ShellPorts.h"
#include "shell/SwitcherServices.h"
#include "support/RuntimeHarness.h"
#include "support/TemporaryFolder.h"

namespace vorsett::test {

// Every fake writes what it was asked, in order, into one shared recorder,
// so a test reads the order of the whole launch or termination.
class ShellFakePermissions final : public PermissionProviding {
  public:
    bool accessibility = true;
    bool screenRecording = false;
    bool isAccessibilityGranted() const override { return accessibility; }
    bool isScreenRecordingGranted() const override { return screenRecording; }
    void requestAccessibility() override {}
    void requestScreenRecording() override {}
};

class FakeInterception final : public ShortcutInterception {
  public:
    explicit FakeInterception(Recorder& log) : log_(log) {}
    // Whether `start` can install the tap.
    bool tapCanStart = true;
    bool tap = false;

    bool start() override {
        log_.add("interceptor.start");
        tap = tapCanStart;
        return tap;
    }
    void stop() override {
        log_.add("interceptor.stop");
        tap = false;
    }
    bool hasEventTap() const override { return tap; }
    void refreshSecureInputState() override { secureInputRefreshes += 1; }
    void reloadShortcuts() override { log_.add("interceptor.reloadShortcuts"); }
    void routeShortcutCapture(ShortcutCapture route) override {
        log_.add(route ? "interceptor.captureShortcut" : "interceptor.endShortcutCapture");
        capture = std::move(route);
    }

    // The route of the running recording; none when no recorder records.
    ShortcutCapture capture;

    int secureInputRefreshes = 0;

  private:
    Recorder& log_;
};

class FakeSwitcher final : public SwitcherServices {
  public:
    explicit FakeSwitcher(Recorder& log) : log_(log) {}

    void startTracking() override {
        log_.add("tracker.start");
        trackerExists = true;
    }
    void stopTracking() override {
        if (trackerExists) {
            log_.add("tracker.stop");
        }
    }
    void restartAccessibilityTracking() override { log_.add("tracker.restartAccessibility"); }
    void invalidateInventory() override { log_.add("tracker.invalidate"); }
    void preloadApplicationCatalog() override { log_.add("catalog.preload"); }
    ShortcutInterception& interceptor() override {
        if (!interception) {
            // Creating the interceptor enables suspended system hot keys again.
            log_.add("interceptor.create(restores hot keys)");
            interception = std::make_unique<FakeInterception>(log_);
            interception->tapCanStart = tapCanStart;
        }
        return *interception;
    }
    ShortcutInterception* existingInterceptor() override { return interception.get(); }

    bool tapCanStart = true;
    bool trackerExists = false;
    std::unique_ptr<FakeInterception> interception;

  private:
    Recorder& log_;
};

class FakeWindows final : public WindowOpening {
  public:
    explicit FakeWindows(Recorder& log) : log_(log) {}
    void showWelcome() override { log_.add("window.welcome"); }
    void showWelcomeUnasked() override { log_.add("window.welcome.unasked"); }
    void showSettings() override { log_.add("window.settings"); }
    void showInsights() override { log_.add("window.insights"); }
    void stopShortcutRecording() override { log_.add("window.stopShortcutRecording"); }

  private:
    Recorder& log_;
};

class FakeHost final : public ApplicationHost {
  public:
    explicit FakeHost(Recorder& log) : log_(log) {}
    void installMainMenu(std::vector<MenuItemDescription> items) override {
        mainMenu = std::move(items);
        log_.add("host.mainMenu");
    }
    void showStatusItem(std::vector<MenuItemDescription> menu) override {
        statusMenu = std::move(menu);
        log_.add("host.showStatusItem");
    }
    void removeStatusItem() override { log_.add("host.removeStatusItem"); }
    void activate() override { log_.add("host.activate"); }
    void closeFrontWindow() override { log_.add("host.closeFrontWindow"); }
    void hideWindows() override { log_.add("host.hideWindows"); }
    void showAbout(const AboutPanelContent& content) override {
        about = content;
        log_.add("host.about");
    }
    bool openAddress(const std::string& address) override {
        log_.add("host.open " + address);
        return opensAddresses;
    }
    void showMessage(const std::string& title, const std::string&) override {
        log_.add("host.message " + title);
    }
    void showWarning(const std::string& title, const std::string&,
                     const std::string& button) override {
        log_.add("host.warning " + title + " / " + button);
    }
    bool askToConfirm(const std::string& title, const std::string&, const std::string& confirm,
                      const std::string&) override {
        log_.add("host.confirm " + title + " / " + confirm);
        return confirms;
    }
    void requestTermination() override { log_.add("host.terminate"); }

    // What the user answers to a question.
    bool confirms = false;
    // Whether a browser or mail program starts for an address.
    bool opensAddresses = true;
    std::vector<MenuItemDescription> mainMenu;
    std::vector<MenuItemDescription> statusMenu;
    std::optional<AboutPanelContent> about;

  private:
    Recorder& log_;
};

class FakeModes final : public ModeRunner {
  public:
    explicit FakeModes(Recorder& log) : log_(log) {}
    void run(CommandLineModeKind mode, const std::vector<std::string>&,
             std::function<void()> completion) override {
        log_.add("mode.run " + std::string(commandLineModeEntry(mode).modeName));
        pending = std::move(completion);
    }
    std::function<void()> pending;

  private:
    Recorder& log_;
};

class FakeSentinel final : public ScreenTimeSentinel {
  public:
    explicit FakeSentinel(Recorder& log) : log_(log) {}
    void orderIn() override {
        log_.add("sentinel.orderIn");
        exists = true;
    }
    bool isOnScreen() override { return !exists || onScreen; }
    bool exists = false;
    bool onScreen = true;

  private:
    Recorder& log_;
};

class FakeLaunchAtLogin final : public LaunchAtLoginManaging {
  public:
    explicit FakeLaunchAtLogin(Recorder& log) : log_(log) {}
    LaunchAtLoginStatus status() const override { return LaunchAtLoginStatus::disabled; }
    std::optional<std::string> setEnabled(bool enabled) override {
        log_.add(std::string("launchAtLogin.set ") + (enabled ? "on" : "off"));
        return failure;
    }
    std::optional<std::string> failure;

  private:
    Recorder& log_;
};

// The controller over fakes, on a virtual runtime.
struct ShellWorld {
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    Recorder log;
    LogCapture capture;
    std::shared_ptr<UserDefaults> defaults = UserDefaults::makeVolatile("shell");
    std::shared_ptr<AppSettings> settings = std::make_shared<AppSettings>(defaults);
    std::shared_ptr<ShellFakePermissions> permissions = std::make_shared<ShellFakePermissions>();
    std::shared_ptr<FakeSwitcher> switcher = std::make_shared<FakeSwitcher>(log);
    std::shared_ptr<FakeWindows> windows = std::make_shared<FakeWindows>(log);
    // Replaces the fake windows when set.
    std::shared_ptr<WindowOpening> windowOpening;
    std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>(log);
    std::shared_ptr<FakeModes> modes = std::make_shared<FakeModes>(log);
    std::shared_ptr<FakeSentinel> sentinel = std::make_shared<FakeSentinel>(log);
    std::shared_ptr<FakeLaunchAtLogin> launchAtLogin = std::make_shared<FakeLaunchAtLogin>(log);
    // Replaces the fake login item when set.
    std::shared_ptr<LaunchAtLoginManaging> launchAtLoginManager;
    bool secureInput = false;
    bool screenLocked = false;
    // Keeps the usage statistics away from the user's own file.
    TemporaryFolder dataFolder;
    std::filesystem::path statisticsFile = dataFolder.path() / "statistics.json";
    std::shared_ptr<CrashDiagnostics> crashDiagnostics;
    std::function<std::vector<DiagnosticPayload>()> pastDiagnosticPayloads;
    std::shared_ptr<AppController> controller;

    AppController& make(std::vector<std::string> arguments = {"vorsett"}, bool testHost = false) {
        AppController::Dependencies dependencies;
        dependencies.settings = settings;
        dependencies.permissions = permissions;
        dependencies.launchAtLogin = launchAtLoginManager
                                         ? launchAtLoginManager
                                         : std::shared_ptr<LaunchAtLoginManaging>(launchAtLogin);
        dependencies.switcher = switcher;
        dependencies.windows = windowOpening ? windowOpening : windows;
        dependencies.host = host;
        dependencies.modes = modes;
        dependencies.sentinel = sentinel;
        dependencies.secureInputEnabled = [this] { return secureInput; };
        dependencies.screenIsLocked = [this] { return screenLocked; };
        dependencies.arguments = std::move(arguments);
        dependencies.testHostVariableIsSet = testHost;
        dependencies.operatingSystem = "Linux 6.1.0";
        dependencies.statisticsFile = statisticsFile;
        dependencies.crashDiagnostics = crashDiagnostics;
        dependencies.pastDiagnosticPayloads = pastDiagnosticPayloads;
        controller = AppController::make(std::move(dependencies));
        return *controller;
    }

    void setFlag(std::string_view key, bool value) { defaults->set(key, value); }

    // The recorded events from `first` on.
    std::vector<std::string> eventsSince(std::size_t first) const {
        std::vector<std::string> all = log.events();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(first),
                                        all.end());
    }
};

}  // namespace vorsett::test
