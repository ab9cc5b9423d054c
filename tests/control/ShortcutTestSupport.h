#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/ShortcutInterceptor.h"
#include "control/SwitcherPanelCommands.h"
#include "control/SystemHotKeySuspension.h"
#include "inventory/WindowTracker.h"
#include "platform/KeyboardLayout.h"
#include "platform/Runtime.h"
#include "platform/UserDefaults.h"
#include "platform/VirtualRuntime.h"
#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedKeyboard.h"
#include "settings/AppSettings.h"
#include "support/ModifierKeys.h"

namespace vorsett {

class ShortcutInterceptorTestApi {
  public:
    static std::shared_ptr<WorkItem> delayedOverlay(ShortcutInterceptor& interceptor) {
        std::lock_guard lock(interceptor.stateLock_);
        return interceptor.delayedOverlay_;
    }
};

}  // namespace vorsett

namespace vorsett::test {

inline std::string directionName(SwitchDirection d) {
    return d == SwitchDirection::forward ? "forward" : "backward";
}

// A panel controller that writes down every command in order ("move forward",
// "commitSelection", ...) and lets the test play the panel's part.
class RecordingPanel final : public SwitcherPanelCommands {
  public:
    std::vector<std::string> commands;

    // What the panel answers.
    bool preparationReady = false;
    bool session = false;
    std::size_t targetCount = 5;
    int selectedIndex = 0;
    bool dragging = false;
    bool visible = false;
    bool keyWindow = false;
    bool searchEditor = false;
    bool menuOpen = false;
    bool selectedTarget = true;
    bool acceptsTyping = true;
    std::vector<std::function<void()>> preparationCallbacks;
    std::optional<KeyboardShortcut> overlaySearchShortcut;
    std::optional<KeyboardShortcut> overlayRowsShortcut;
    std::optional<KeyboardShortcut> overlayGroupToggleShortcut;
    // Runs inside `endSession`, to act at that moment of a stop.
    std::function<void()> onEndSession;

    std::function<void()> sessionDidPresent;
    std::function<bool()> shortcutSessionIsActive;
    std::function<void()> sessionDidEndCallback;
    std::function<void()> searchDidBegin;
    std::function<void()> searchDidConfirm;
    std::function<void()> rowsDidCycle;
    std::function<void()> searchFieldDidFocus;
    std::function<void(bool)> applicationMenuDidChange;

    // The panel's side of things.
    void present() {
        session = true;
        visible = true;
        if (sessionDidPresent) {
            sessionDidPresent();
        }
    }
    void finishPreparation() {
        auto callbacks = std::move(preparationCallbacks);
        preparationCallbacks.clear();
        preparationReady = callbacks.empty();
        for (auto& callback : callbacks) {
            callback();
        }
    }
    void focusSearchField() {
        keyWindow = true;
        searchEditor = true;
        if (searchFieldDidFocus) {
            searchFieldDidFocus();
        }
    }
    // Commands since the last call.
    std::vector<std::string> take() {
        auto taken = std::move(commands);
        commands.clear();
        return taken;
    }

    void prepare() override { commands.push_back("prepare"); }
    bool preparationIsReady() const override { return preparationReady; }
    void setPreparationIsReady(bool ready) override { preparationReady = ready; }
    void addPreparationCallback(std::function<void()> callback) override {
        preparationCallbacks.push_back(std::move(callback));
    }
    void requestOverlayOpen(SwitchDirection d) override {
        commands.push_back("requestOverlayOpen " + directionName(d));
    }
    void activateQuickly(SwitchDirection d) override {
        commands.push_back("activateQuickly " + directionName(d));
    }
    void enqueueSessionAction(const PendingSessionAction& action) override {
        commands.push_back("enqueue " + std::to_string(static_cast<int>(action.kind)) + " " +
                           std::to_string(action.number));
    }
    void move(SwitchDirection d) override { commands.push_back("move " + directionName(d)); }
    void selectApplication(const std::string& id) override {
        commands.push_back("selectApplication " + id);
    }
    void beginSearch() override { commands.push_back("beginSearch"); }
    // Like the controller: a commit ends the session and reports it.
    void commitSelection() override {
        commands.push_back("commitSelection");
        if (session) {
            session = false;
            visible = false;
            if (sessionDidEndCallback) {
                sessionDidEndCallback();
            }
        }
    }
    void endSession() override {
        commands.push_back("endSession");
        session = false;
        visible = false;
        if (onEndSession) {
            auto hook = std::move(onEndSession);
            onEndSession = nullptr;
            hook();
        }
    }
    void startOutsideClickMonitoring() override {
        commands.push_back("startOutsideClickMonitoring");
    }
    void cycleRows() override { commands.push_back("cycleRows"); }
    void showAllApplications() override { commands.push_back("showAllApplications"); }
    void showApplicationWindows() override { commands.push_back("showApplicationWindows"); }
    void toggleApplicationWindows() override { commands.push_back("toggleApplicationWindows"); }
    void filterToFrontmostApplication() override {
        commands.push_back("filterToFrontmostApplication");
    }
    bool hasSelectedTarget() const override { return selectedTarget; }
    void updateSecureInput(bool enabled, const KeyboardShortcut&) override {
        secureInput = enabled;
    }
    bool handleSearchFieldKeyDown(const KeyEvent& event) override {
        typed.push_back(event.characters.value_or("?"));
        return acceptsTyping;
    }
    bool hasSession() const override { return session; }
    std::size_t sessionTargetCount() const override { return targetCount; }
    int sessionSelectedIndex() const override { return selectedIndex; }
    void selectSessionTarget(int index) override {
        selectedIndex = index;
        commands.push_back("selectSessionTarget " + std::to_string(index));
    }
    void clearSessionHoveredIndex() override { commands.push_back("clearSessionHoveredIndex"); }
    void setModifierReleaseCanCommit(bool) override {
        commands.push_back("setModifierReleaseCanCommit");
    }
    void setOutsideClickMonitoringHoldsSessionOpen(bool) override {
        commands.push_back("setOutsideClickMonitoringHoldsSessionOpen");
    }
    bool isDraggingOverlay() const override { return dragging; }
    bool primaryPanelIsVisible() const override { return visible; }
    bool primaryPanelIsKeyWindow() const override { return keyWindow; }
    bool hasActiveSearchFieldEditor() const override { return searchEditor; }
    bool applicationMenuIsOpen() const override { return menuOpen; }
    void openApplicationMenu() override { commands.push_back("openApplicationMenu"); }
    void cancelApplicationMenuTracking() override {
        if (menuOpen) {
            commands.push_back("cancelTracking");
        }
    }
    void setOverlaySearchShortcut(const KeyboardShortcut& s) override { overlaySearchShortcut = s; }
    void setOverlayRowsShortcut(const std::optional<KeyboardShortcut>& s) override {
        overlayRowsShortcut = s;
    }
    void setOverlayGroupToggleShortcut(const std::optional<KeyboardShortcut>& s) override {
        overlayGroupToggleShortcut = s;
    }
    void setSessionDidPresent(std::function<void()> f) override {
        sessionDidPresent = std::move(f);
    }
    void setShortcutSessionIsActive(std::function<bool()> f) override {
        shortcutSessionIsActive = std::move(f);
    }
    void setSessionDidEnd(std::function<void()> f) override {
        sessionDidEndCallback = std::move(f);
    }
    void setSearchDidBegin(std::function<void()> f) override { searchDidBegin = std::move(f); }
    void setSearchDidConfirm(std::function<void()> f) override { searchDidConfirm = std::move(f); }
    void setRowsDidCycle(std::function<void()> f) override { rowsDidCycle = std::move(f); }
    void setApplicationMenuDidChange(std::function<void(bool)> f) override {
        applicationMenuDidChange = std::move(f);
    }
    void setSearchFieldDidFocus(std::function<void()> f) override {
        searchFieldDidFocus = std::move(f);
    }
    std::function<void()> sessionDidEnd() const override { return sessionDidEndCallback; }
    std::function<void()> settingsRequested() const override {
        return
            [this] { const_cast<RecordingPanel*>(this)->commands.push_back("settingsRequested"); };
    }
    std::function<void()> quitRequested() const override {
        return [this] { const_cast<RecordingPanel*>(this)->commands.push_back("quitRequested"); };
    }

    bool secureInput = false;
    std::vector<std::string> typed;
};

namespace keys {
constexpr std::uint16_t a = 0, s = 1, c = 8, v = 9, q = 12, r = 15, one = 18, three = 20,
                        returnKey = 36, comma = 43, tab = 48, escape = 53, enter = 76, zero = 29,
                        left = 123, right = 124, down = 125, up = 126, grave = 50, m = 46,
                        f10 = 109, contextMenu = 110;
}  // namespace keys

// A started interceptor on a simulated desktop in virtual time, with a
// recording panel. Keys are typed into the simulated keyboard; the tap runs on
// its real thread and the test waits for each verdict, so the order is fixed.
class InterceptorWorld {
  public:
    explicit InterceptorWorld(bool startIt = true,
                              std::function<void(AppSettings&)> configure = nullptr)
        : runtimeInstall_(runtime),
          layoutInstall_(std::make_shared<AnsiKeyboardLayout>()),
          desktop(SimulatedDesktop::make(runtime)),
          installation_(desktop->install()) {
        defaults = UserDefaults::makeVolatile("interceptor");
        settings = std::make_shared<AppSettings>(defaults);
        if (configure) {
            configure(*settings);
        }
        panel = std::make_shared<RecordingPanel>();
        suspension = SystemHotKeySuspension::overPrivateFunctions(
            desktop->privateFunctions()->resolve(), defaults);
        interceptor = ShortcutInterceptor::make({
            panel,
            settings,
            nullptr,
            nullptr,
            [](std::int64_t keyCode) { return KeyboardShortcut::keyLabelForKeyCode(keyCode); },
            suspension,
            [this] { return desktop->keyboard().isSecureEventInputEnabled(); },
            [] { return sessionScreenIsLocked(); },
        });
        if (startIt) {
            started = interceptor->start();
            runtime->runUntilIdle();
        }
    }

    ~InterceptorWorld() {
        interceptor->stop();
        runtime->runUntilIdle();
    }

    SimulatedKeyboard& keyboard() { return desktop->keyboard(); }

    // Each answers whether the event reached the application (was passed).
    bool down(std::uint16_t keyCode, std::uint64_t flags = 0, bool repeat = false,
              std::string characters = "") {
        KeyEvent e;
        e.type = KeyEvent::Type::keyDown;
        e.keyCode = keyCode;
        e.modifierFlags = flags;
        e.isAutoRepeat = repeat;
        if (!characters.empty()) {
            e.characters = characters;
            e.charactersIgnoringModifiers = characters;
        }
        return keyboard().post(e);
    }
    bool up(std::uint16_t keyCode, std::uint64_t flags = 0) {
        KeyEvent e;
        e.type = KeyEvent::Type::keyUp;
        e.keyCode = keyCode;
        e.modifierFlags = flags;
        return keyboard().post(e);
    }
    bool flags(std::uint64_t flags) {
        KeyEvent e;
        e.type = KeyEvent::Type::flagsChanged;
        e.modifierFlags = flags;
        return keyboard().post(e);
    }
    // Presses and releases a key with `held` down.
    void press(std::uint16_t keyCode, std::uint64_t held) {
        down(keyCode, held);
        up(keyCode, held);
    }
    void run() { runtime->runUntilIdle(); }
    void advance(double seconds) { runtime->advance(seconds); }

    using Phase = ShortcutStateMachine::Phase;
    Phase phase() const { return interceptor->phase(); }

    // Brings the session into a phase through keys and the panel's reports.
    void reach(Phase::Kind kind) {
        using K = Phase::Kind;
        if (kind == K::idle) {
            return;
        }
        if (kind == K::preparingSearch && !settings->searchShortcut()) {
            down(keys::tab, cmd);
            run();
            advance(ShortcutInterceptor::overlayDelay);
            down(keys::s, cmd);
            run();
            return;
        }
        down(keys::tab, cmd);
        run();
        if (kind == K::pending) {
            return;
        }
        advance(ShortcutInterceptor::overlayDelay);
        run();
        if (kind == K::preparing) {
            return;
        }
        panel->present();
        run();
        if (kind == K::heldOpen) {
            panel->dragging = true;
            flags(0);
            run();
            panel->dragging = false;
        } else if (kind == K::searching) {
            down(keys::s, cmd);
            run();
        }
    }

    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();

  private:
    ScopedInstall<Runtime> runtimeInstall_;
    ScopedInstall<KeyboardLayout> layoutInstall_;

  public:
    std::shared_ptr<SimulatedDesktop> desktop;

  private:
    std::unique_ptr<SimulatedDesktop::Installation> installation_;

  public:
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<AppSettings> settings;
    std::shared_ptr<RecordingPanel> panel;
    std::shared_ptr<SystemHotKeySuspension> suspension;
    std::shared_ptr<ShortcutInterceptor> interceptor;
    bool started = false;
};

}  // namespace vorsett::test
