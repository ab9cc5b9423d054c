#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "control/MacWindowActivationSystem.h"
#include "control/ShortcutConfiguration.h"
#include "control/ShortcutInterceptor.h"
#include "control/SwitcherPanelController.h"
#include "control/SystemHotKeySuspension.h"
#include "control/WindowActivator.h"
#include "control/ui/QtOverlayEventMonitors.h"
#include "control/ui/QtPanelSurface.h"
#include "control/ui/SwitcherPanel.h"
#include "inventory/MRUStore.h"
#include "inventory/PrivateAPIBridge.h"
#include "inventory/WindowTracker.h"
#include "modes/PermissionManager.h"
#include "overlay/theme/OverlayLayerImageCache.h"
#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/ImageScaler.h"
#include "platform/SymbolImageSource.h"
#include "platform/SystemAppearance.h"
#include "platform/TextMeasurer.h"
#include "platform/UserDefaults.h"
#include "platform/qt/QtImageScaler.h"
#include "platform/qt/QtMainLoop.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtSystemAppearance.h"
#include "platform/qt/QtTextMeasurer.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "platform/x11/X11DesktopPorts.h"
#include "platform/x11/X11EventTap.h"
#include "platform/x11/X11HotKeys.h"
#include "platform/x11/X11KeyTimeSource.h"
#include "platform/x11/X11Keys.h"
#include "platform/x11/X11ScreenCapture.h"
#include "previews/PreviewCache.h"
#include "settings/AppSettings.h"
#include "support/RuntimeHarness.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett::test {

// Passes every event to the X11 tap unchanged and writes down what the
// interceptor's callback saw ("down 48", "up 48", "flags 0"), on the tap
// thread. Tests wait on it so that the main queue runs only once the tap has
// seen the keys xdotool typed: a quick tap then cannot turn into an opened
// overlay on a slow machine.
class SeenKeysEventTap final : public EventTap {
  public:
    explicit SeenKeysEventTap(std::shared_ptr<X11EventTap> inner) : inner_(std::move(inner)) {}

    std::shared_ptr<KeyEventTap> createTap(std::uint64_t mask, Callback callback) override {
        return inner_->createTap(mask, [this, callback](std::uint32_t type, const KeyEvent& event) {
            const bool swallowed = callback(type, event);
            if (type == EventTapType::flagsChanged) {
                seen.add("flags " + std::to_string(event.modifierFlags));
            } else {
                seen.add((type == EventTapType::keyDown ? "down " : "up ") +
                         std::to_string(event.keyCode));
            }
            return swallowed;
        });
    }
    std::shared_ptr<RunLoopSource> createRunLoopSource(
        const std::shared_ptr<KeyEventTap>& tap) override {
        return inner_->createRunLoopSource(tap);
    }
    bool isSecureEventInputEnabled() override { return inner_->isSecureEventInputEnabled(); }

    Recorder seen;

  private:
    std::shared_ptr<X11EventTap> inner_;
};

// The whole switcher over a private X11 desktop, wired as the program wires
// it: the X11 ports installed behind the platform interfaces, Qt on the xcb
// platform drawing the overlay's panels on that desktop and running the main
// queue, and the window tracker, window activator, preview cache, panel
// controller and shortcut interceptor made and connected in the program's
// order. Keys come from xdotool through the X server, as a user's would.
//
// `stop`, which the destructor calls too, ends the switcher first, then Qt,
// then the desktop and every process on it, also when a test fails half-way.
class X11SwitchWorld {
  public:
    X11SwitchWorld() = default;
    ~X11SwitchWorld() { stop(); }
    X11SwitchWorld(const X11SwitchWorld&) = delete;
    X11SwitchWorld& operator=(const X11SwitchWorld&) = delete;

    // Starts the desktop and Qt on it, then wires the switcher; false, with
    // the reason in `whyNot`, when any part cannot be had. The interceptor
    // is started: the opening shortcuts are the program's from here on.
    bool start(std::string& whyNot) {
        // Activations carry the time of the user's last key, which the
        // window manager weighs against focus stealing.
        if (!ports.start(whyNot, [keyTime = keyTime_] { return keyTime->time(); })) {
            return false;
        }
        XvfbDesktop& desktop = *ports.desktop;
        // The keys xdotool types are named in the US layout.
        if (desktop.run({"setxkbmap", "-display", desktop.display(), "us"}) != 0) {
            whyNot = "setxkbmap failed";
            return false;
        }
        startQt();
        if (!installDesktopServices(whyNot)) {
            return false;
        }
        wireSwitcher();
        if (!interceptor->start()) {
            whyNot = "the interceptor did not start: " + tap_->lastFailure().value_or("no reason");
            return false;
        }
        return true;
    }

    // Ends the switcher, Qt and the desktop, in that order; safe to repeat.
    void stop() {
        if (interceptor) {
            interceptor->stop();
        }
        if (tracker) {
            tracker->stopTracking();
        }
        if (mainLoop_) {
            // Lets work the stops queued for the main queue run while every
            // service it may touch is still there.
            mainLoop_->pumpUntil([] { return false; }, 0.05);
        }
        interceptor.reset();
        controller.reset();
        catalog.reset();
        previewCache.reset();
        activator.reset();
        tracker.reset();
        eventMonitors_.reset();
        installedScreenCapture_.reset();
        installedTap_.reset();
        seenKeys.reset();
        keyTime_->set(nullptr);
        tap_.reset();
        installedHotKeys_.reset();
        installedLayout_.reset();
        // The overlay's process-wide caches follow the appearance this
        // application answered; the next test starts from nothing.
        OverlayThemeCache::purge();
        OverlaySymbolImages::purge();
        OverlayLayerImageCache::shared().purge();
        qtPorts_.reset();
        mainLoop_.reset();
        if (application_) {
            application_.reset();
            if (previousDisplay_) {
                qputenv("DISPLAY", *previousDisplay_);
            } else {
                qunsetenv("DISPLAY");
            }
        }
        ports.stop();
    }

    // ---- Driving the desktop --------------------------------------------------------

    // Runs Qt's event loop, and with it the main queue, until `done` holds;
    // fails naming `what` when it does not within a minute. Never a measure
    // of speed: the limit only keeps a broken run from hanging.
    ::testing::AssertionResult pumpUntil(const std::string& what,
                                         const std::function<bool()>& done) {
        if (mainLoop_->pumpUntil(done, 60.0)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure()
               << "gave up waiting for " << what << "; " << whatHappened();
    }

    // What the switcher saw and did so far, for a failure to tell where a
    // switch stopped: the keys, the activations' outcomes, the switches and
    // overlays reported, and the server's active window with its title.
    std::string whatHappened() const {
        std::string text = "keys seen:";
        for (const std::string& key :
             seenKeys ? seenKeys->seen.events() : std::vector<std::string>{}) {
            text += " [" + key + "]";
        }
        text += "; activations:";
        for (const std::string& outcome : activations.events()) {
            text += " " + outcome;
        }
        text += "; switches recorded: " + std::to_string(records.size()) +
                "; overlay opens: " + std::to_string(openOutcomes.size()) + "; active window: ";
        const std::optional<xcb_window_t> active =
            ports.connection ? ports.connection->activeWindow() : std::nullopt;
        if (!active) {
            return text + "none";
        }
        return text + std::to_string(*active) + " \"" +
               ports.connection->windowTitle(*active).value_or("") + "\"";
    }

    // Runs Qt's loop for a while, for checks that something did not happen.
    void pumpFor(double seconds) {
        mainLoop_->pumpUntil([] { return false; }, seconds);
    }

    // Waits without running the main queue until the tap has seen `event`
    // ("flags 0", "down 53").
    ::testing::AssertionResult tapSaw(const std::string& event) {
        const auto seenIt = [&] {
            std::vector<std::string> events = seenKeys->seen.events();
            return std::find(events.begin(), events.end(), event) != events.end();
        };
        if (XvfbDesktop::waitFor(seenIt)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "the tap never saw \"" << event << "\"; it saw "
                                             << ::testing::PrintToString(seenKeys->seen.events());
    }

    // Types with xdotool ("keydown", "alt", "key", "Tab").
    bool type(const std::vector<std::string>& keys) {
        std::vector<std::string> arguments{"xdotool"};
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        return ports.desktop->run(arguments) == 0;
    }

    // Starts an xterm; its window (0 when it never appeared).
    xcb_window_t startXterm(const std::string& title,
                            const std::vector<std::string>& options = {}) {
        return static_cast<xcb_window_t>(ports.desktop->startXterm(title, options));
    }

    // Activates `window` as the user would and waits until the tracker
    // publishes it as the most recent window, so switches that follow see the
    // order the user made.
    ::testing::AssertionResult activateAndTrack(xcb_window_t window) {
        if (!ports.desktop->activate(window)) {
            return ::testing::AssertionFailure() << "xdotool could not activate " << window;
        }
        return pumpUntil("the tracker to publish window " + std::to_string(window) + " first", [&] {
            std::vector<WindowModel> windows = store->orderedWindows();
            return !windows.empty() && windows.front().identity.windowIdentifier == window;
        });
    }

    // ---- What the program shows --------------------------------------------------------

    std::vector<std::string> publishedTitles() const {
        std::vector<std::string> titles;
        for (const WindowModel& window : store->orderedWindows()) {
            titles.push_back(window.title);
        }
        return titles;
    }

    // The titles of the open session's rows, in order.
    std::vector<std::string> rowTitles() const {
        std::vector<std::string> titles;
        if (const SwitchSession* session = controller->session()) {
            for (const SwitchTarget& target : session->targets()) {
                if (const WindowModel* window = targetWindow(target)) {
                    titles.push_back(window->title);
                } else if (const ApplicationTarget* application = targetApplication(target)) {
                    titles.push_back(application->application.name);
                }
            }
        }
        return titles;
    }

    std::optional<std::string> selectedTitle() const {
        std::vector<std::string> titles = rowTitles();
        const SwitchSession* session = controller->session();
        if (session == nullptr || session->selectedIndex() < 0 ||
            session->selectedIndex() >= static_cast<int>(titles.size())) {
            return std::nullopt;
        }
        return titles[session->selectedIndex()];
    }

    SwitcherPanel& primaryPanel() const {
        return static_cast<QtPanelSurface&>(*controller->primarySurface()).panel();
    }
    // The primary panel's window on the X server.
    xcb_window_t primaryPanelWindow() const {
        return static_cast<xcb_window_t>(primaryPanel().winId());
    }
    bool primaryPanelIsMapped() {
        return ports.connection->isViewable(primaryPanelWindow()).value_or(false);
    }

    // ---- The program's parts ------------------------------------------------------------

    X11DesktopPorts ports;
    std::shared_ptr<UserDefaults> defaults = UserDefaults::makeVolatile("x11-switch");
    std::shared_ptr<AppSettings> settings;
    std::shared_ptr<PermissionManager> permissions;
    std::shared_ptr<MRUStore> store = std::make_shared<MRUStore>();
    std::shared_ptr<WindowTracker> tracker;
    std::shared_ptr<WindowActivator> activator;
    std::shared_ptr<PreviewCache> previewCache;
    std::shared_ptr<ApplicationCatalog> catalog;
    std::shared_ptr<SwitcherPanelController> controller;
    std::shared_ptr<ShortcutInterceptor> interceptor;
    std::shared_ptr<SeenKeysEventTap> seenKeys;
    std::vector<SwitchRecord> records;
    std::vector<OverlayOpenOutcome> openOutcomes;
    // The outcome of every activation, as the activator delivered it.
    Recorder activations;

  private:
    // The ports the Qt host gives, installed while Qt runs.
    struct QtPorts {
        ScopedInstall<TextMeasurer> measurer{std::make_shared<QtTextMeasurer>()};
        ScopedInstall<SymbolImageSource> symbols{std::make_shared<SvgSymbolImageSource>()};
        ScopedInstall<SystemAppearance> appearance{std::make_shared<QtSystemAppearance>()};
        ScopedInstall<ImageScaler> scaler{std::make_shared<QtImageScaler>()};
        ScopedInstall<AccessibilityAnnouncer> announcer{
            std::make_shared<RecordingAccessibilityAnnouncer>()};
    };

    // A Qt application of this process on the desktop's display, running the
    // runtime's main queue from its event loop.
    void startQt() {
        if (qEnvironmentVariableIsSet("DISPLAY")) {
            previousDisplay_ = qgetenv("DISPLAY");
        }
        qputenv("DISPLAY", QByteArray::fromStdString(ports.desktop->display()));
        // Qt takes the options it understands out of the arguments, and
        // keeps them for the application's life: each application gets its
        // own copy.
        arguments_ = {"vorsett_x11_tests", "-platform", "xcb"};
        argv_.clear();
        for (std::string& argument : arguments_) {
            argv_.push_back(argument.data());
        }
        argv_.push_back(nullptr);
        argc_ = 3;
        application_ = std::make_unique<QApplication>(argc_, argv_.data());
        mainLoop_ = std::make_unique<QtMainLoop>(*ports.runtime);
        qtPorts_ = std::make_unique<QtPorts>();
    }

    // The keyboard, its event tap, the hot keys and the captures of the
    // desktop, behind their ports.
    bool installDesktopServices(std::string& whyNot) {
        std::shared_ptr<X11KeyboardLayout> layout = X11KeyboardLayout::load(ports.connection);
        std::shared_ptr<X11ScreenCapture> capture =
            X11ScreenCapture::make(ports.connection, ports.events,
                                   [runtime = ports.runtime]() -> Runtime& { return *runtime; });
        if (!layout || !capture) {
            whyNot = "the display has no keyboard or composite extension";
            return false;
        }
        installedLayout_ = std::make_unique<ScopedInstall<KeyboardLayout>>(layout);
        installedHotKeys_ =
            std::make_unique<ScopedInstall<HotKeys>>(std::make_shared<X11HotKeys>());
        installedScreenCapture_ = std::make_unique<ScopedInstall<ScreenCapture>>(capture);
        // The tap grabs whatever the settings make the opening shortcuts.
        settings = std::make_shared<AppSettings>(defaults);
        tap_ =
            std::make_shared<X11EventTap>(ports.desktop->display(), layout, [settings = settings] {
                std::vector<X11EventTap::Shortcut> shortcuts;
                for (const auto& [kind, shortcut] :
                     ShortcutConfiguration::load(*settings).openingShortcutsByKind()) {
                    shortcuts.push_back(
                        {static_cast<std::uint16_t>(shortcut.keyCode), shortcut.modifierRawValue});
                }
                return shortcuts;
            });
        keyTime_->set(tap_);
        seenKeys = std::make_shared<SeenKeysEventTap>(tap_);
        installedTap_ = std::make_unique<ScopedInstall<EventTap>>(seenKeys);
        return true;
    }

    // The program's start-up, in its order: settings and permissions; the
    // activator, the preview cache and the catalog; the tracker, started;
    // then the panel controller over the tracker and the interceptor over
    // the controller.
    void wireSwitcher() {
        permissions = std::make_shared<PermissionManager>(
            defaults, [] {}, [](const std::string&) {});
        PrivateFunctionTable functions = Installed<PrivateFunctions>::get().resolve();

        WindowActivator::Configuration activation;
        activation.system = std::make_shared<MacWindowActivationSystem>(
            std::make_shared<PrivateAPIBridge>(functions));
        activator = WindowActivator::make(std::move(activation));
        activator->timingDidRecord = [this](const WindowActivationTiming& timing) {
            activations.add(std::string(windowActivationResultName(timing.result)));
        };
        previewCache = PreviewCache::make();
        catalog = std::make_shared<ApplicationCatalog>(
            ports.runtime->makeQueue("app.quorvell.Vorsett.application-catalog",
                                     QualityOfService::utility),
            std::vector<std::string>{});

        WindowTracker::Environment environment;
        environment.privateBridge = std::make_shared<PrivateAPIBridge>(functions);
        tracker = WindowTracker::make(store, {}, std::move(environment));
        tracker->startTracking();

        eventMonitors_ = std::make_shared<QtOverlayEventMonitors>();
        std::shared_ptr<Workspace> workspace = Installed<Workspace>::shared();
        SwitcherPanelController::Dependencies dependencies;
        dependencies.tracker = tracker;
        dependencies.activator = activator;
        dependencies.previewCache = previewCache;
        dependencies.settings = settings;
        dependencies.permissions = permissions;
        dependencies.applicationCatalog = catalog;
        dependencies.surfaceFactory = std::make_shared<QtPanelSurfaceFactory>(
            [workspace](const IconHandle& icon) -> std::shared_ptr<const Image> {
                auto* x11 = dynamic_cast<X11Workspace*>(workspace.get());
                return x11 != nullptr ? x11->iconImage(icon) : nullptr;
            });
        dependencies.screens = std::make_shared<QtScreens>();
        dependencies.eventMonitors = eventMonitors_;
        controller = SwitcherPanelController::make(std::move(dependencies));
        // What the controller reports, for the tests to read; the program
        // gives these to its statistics and measuring modes.
        controller->setSwitchDidActivate([this](const SwitchRecord& r) { records.push_back(r); });
        controller->setOverlayOpenDidEnd(
            [this](OverlayOpenOutcome outcome, double) { openOutcomes.push_back(outcome); });

        interceptor = ShortcutInterceptor::make({
            controller,
            settings,
            nullptr,
            nullptr,
            [](std::int64_t keyCode) { return KeyboardShortcut::keyLabelForKeyCode(keyCode); },
            SystemHotKeySuspension::overPrivateFunctions(functions, defaults),
            [] { return Installed<EventTap>::get().isSecureEventInputEnabled(); },
            [] { return sessionScreenIsLocked(); },
        });
    }

    std::shared_ptr<X11KeyTimeSource> keyTime_ = std::make_shared<X11KeyTimeSource>();
    std::optional<QByteArray> previousDisplay_;
    std::vector<std::string> arguments_;
    std::vector<char*> argv_;
    int argc_ = 0;
    std::unique_ptr<QApplication> application_;
    std::unique_ptr<QtMainLoop> mainLoop_;
    std::unique_ptr<QtPorts> qtPorts_;
    std::unique_ptr<ScopedInstall<KeyboardLayout>> installedLayout_;
    std::unique_ptr<ScopedInstall<HotKeys>> installedHotKeys_;
    std::unique_ptr<ScopedInstall<ScreenCapture>> installedScreenCapture_;
    std::shared_ptr<X11EventTap> tap_;
    std::unique_ptr<ScopedInstall<EventTap>> installedTap_;
    std::shared_ptr<QtOverlayEventMonitors> eventMonitors_;
};

}  // namespace vorsett::test
