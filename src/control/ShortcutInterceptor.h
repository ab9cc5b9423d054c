#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "control/EventTapThread.h"
#include "control/OpeningShortcut.h"
#include "control/SearchKeystrokeBuffer.h"
#include "control/SecureInputHotKeys.h"
#include "control/ShortcutConfiguration.h"
#include "control/ShortcutStateMachine.h"
#include "control/SwitcherPanelCommands.h"
#include "control/SystemHotKeySuspension.h"
#include "platform/EventTap.h"
#include "platform/KeyEvent.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/Runtime.h"
#include "settings/AppSettings.h"
#include "settings/KeyboardShortcut.h"

namespace vorsett {

// The keyboard filter between the window system and the switcher. Its event
// tap hands it every key down, key up and flag change of the session on the
// event-tap thread; while holding its state lock it decides whether the event
// belongs to a switching session, swallows it if so and turns it into a
// state-machine event (whose actions run on the main queue), a direct panel
// command, or a keystroke kept for the search field. Everything else passes.
//
// One instance per process, held by a shared pointer. Everything but
// `handleTapEvent` runs on the main queue.
class ShortcutInterceptor : public std::enable_shared_from_this<ShortcutInterceptor> {
  public:
    using Action = ShortcutStateMachine::Action;
    using Event = ShortcutStateMachine::Event;
    using BufferedSearchInput = SearchKeystrokeBuffer::BufferedSearchInput;
    using SearchEventDelivery = std::function<bool(const KeyEvent&)>;
    using SearchFieldFocusCheck = std::function<bool()>;
    using KeyLabel = std::function<std::optional<std::string>(std::int64_t keyCode)>;
    using ShortcutCaptureHandler = std::function<void(std::optional<KeyboardShortcut>)>;

    // The overlay opens this long after the first press unless the modifiers
    // are released first (a quick tap switches without it).
    static constexpr double overlayDelay = 0.150;

    struct Dependencies {
        std::shared_ptr<SwitcherPanelCommands> panelController;
        std::shared_ptr<AppSettings> settings;
        // Nothing: type into the panel's search field.
        SearchEventDelivery searchEventDelivery;
        // Nothing: the primary panel is key and its search field edits.
        SearchFieldFocusCheck searchFieldHasFocus;
        KeyLabel keyboardLayoutLabel;
        std::shared_ptr<SystemHotKeySuspension> systemHotKeys;
        std::function<bool()> secureInputEnabled;
        std::function<bool()> screenIsLocked;
    };

    // Loads the configuration and installs the panel's callbacks; starts
    // nothing (no tap, no thread, no observer, no hot key).
    static std::shared_ptr<ShortcutInterceptor> make(Dependencies dependencies);
    ~ShortcutInterceptor();
    ShortcutInterceptor(const ShortcutInterceptor&) = delete;
    ShortcutInterceptor& operator=(const ShortcutInterceptor&) = delete;

    // ---- Life cycle ---------------------------------------------------------
    // True when interception runs afterwards; false when the tap or its
    // run-loop source cannot be made (the caller retries later).
    bool start();
    // Ends any session and overlay, the tap, its thread, the hot keys, and
    // enables the suspended system hot keys again. Safe when not running.
    void stop();
    bool isRunning() const;
    void reloadShortcuts();
    void refreshSecureInputState();
    void frontmostApplicationDidChange(const std::optional<std::string>& bundleIdentifier);
    void updateSystemHotKeys();

    // ---- Keys -----------------------------------------------------------------
    // The tap callback's body for one event (`EventTapType`); answers whether
    // to swallow it. Any thread; also called directly with synthetic events.
    bool handleTapEvent(std::uint32_t type, const KeyEvent& event);
    void secureInputHotKeyPressed(OpeningShortcut shortcut);
    // Carries the state machine's actions out; never with the state lock held.
    void performActions(const std::vector<Action>& actions);
    void drainBufferedSearchEvents(std::int64_t generation);

    // While set, the next key down is captured for the settings' recorder.
    void setShortcutCaptureHandler(ShortcutCaptureHandler handler);
    void clearShortcutCapture();

    ShortcutStateMachine::Phase phase() const;

    // Remote-desktop and virtual-machine clients, which get the switching
    // shortcuts while they are frontmost and no session is open.
    static bool takesShortcuts(const std::optional<std::string>& bundleIdentifier);

  private:
    friend class ShortcutInterceptorTestApi;

    explicit ShortcutInterceptor(Dependencies dependencies);
    void installPanelCallbacks();

    // ---- Under the state lock --------------------------------------------------
    bool handleTapEventLocked(std::uint32_t type, const KeyEvent& event);
    bool handleKeyDownLocked(const KeyEvent& event);
    bool routeSessionKeyLocked(const KeyEvent& event, std::uint64_t mods);
    // Ends the session and closes the overlay for a key: Escape, or a key
    // equivalent of the overlay's menu, whose command runs after.
    void closeOverlayForKeyLocked(std::int64_t keyCode);
    bool typeIntoSearchLocked(const KeyEvent& event, std::uint64_t mods);
    void handleFlagsChangedLocked(std::uint64_t mods);
    std::vector<Action> handleLocked(const Event& event, bool buffering);
    void shortcutPressedLocked(SwitchDirection direction, std::uint64_t modifiers,
                               bool currentApplication, bool buffering);
    void beginShortcutSessionLocked(std::uint64_t openingModifiers, std::uint64_t overlayModifiers,
                                    bool currentApplication);
    void beginSearchSessionLocked(std::uint64_t modifiers);
    bool currentApplicationShortcutsLiveLocked() const;
    bool swallowLocked(std::int64_t keyCode);
    // Searching, with the field taking typed keys itself.
    bool searchFieldIsLiveLocked() const;
    void cancelDelayedOverlayLocked();

    // ---- Scheduling on the main queue ----------------------------------------------
    // Every closure the tap queues for the main queue goes through here (the
    // state lock held): it belongs to the tap that queued it and does nothing
    // once the interceptor stopped after that.
    void queueSessionWorkLocked(std::function<void(ShortcutInterceptor&)> work);
    void dispatchActions(std::vector<Action> actions);
    void dispatchPanelCommand(std::function<void(ShortcutInterceptor&)> command);
    // Feeds `event` on the main queue, behind what the tap queued before.
    void feedOnMain(Event event, bool buffering = true);
    // Main queue: feeds `event` under the lock, then performs the actions.
    void feedAndPerform(const Event& event, bool buffering);

    // ---- Main queue -----------------------------------------------------------
    // `session` is the generation of the session whose events yielded the
    // actions (the search buffer's generation when they were fed).
    void performActions(const std::vector<Action>& actions, std::int64_t session);
    void closeOverlay();
    void scheduleOverlay(std::int64_t session);
    void activateQuick(SwitchDirection direction);
    void activateNumber(int number);
    void commitKeyboardSelection();
    void prepareSessionPanel(std::int64_t generation, bool currentApplication,
                             std::optional<KeyboardShortcut> directSearch,
                             std::uint64_t overlayModifiers);
    SecureInputHotKeys& secureInputHotKeys();

    // ---- Fixed at construction --------------------------------------------------
    const std::shared_ptr<SwitcherPanelCommands> panelController_;
    const std::shared_ptr<AppSettings> settings_;
    const KeyLabel keyboardLayoutLabel_;
    const Logger log_{"ShortcutInterceptor"};
    const Logger switchLog_{"Switch"};
    SearchEventDelivery bufferedSearchEventDelivery_;
    SearchFieldFocusCheck searchFieldHasFocus_;
    const std::function<bool()> secureInputEnabled_;
    const std::function<bool()> screenIsLocked_;
    const std::shared_ptr<SystemHotKeySuspension> systemHotKeys_;

    // ---- Main queue only ----------------------------------------------------------
    EventTapThread tapThread_;
    std::optional<NotificationToken> applicationActivationObserver_;
    std::shared_ptr<SecureInputHotKeys> secureInputHotKeys_;

    // ---- Guarded by stateLock_ ------------------------------------------------------
    mutable std::mutex stateLock_;
    ShortcutStateMachine stateMachine_;
    SearchKeystrokeBuffer searchBuffer_;
    std::shared_ptr<WorkItem> delayedOverlay_;
    std::shared_ptr<KeyEventTap> eventTap_;
    // Raised when a tap starts and when the interceptor stops: tells the
    // callbacks of a torn-down tap, and the main-queue work it queued, from
    // those of the running one.
    std::uint64_t tapGeneration_ = 0;
    // The session the panel was last prepared for: a session's end reported
    // by the panel touches the state machine only while that session is still
    // the one the tap has open.
    std::int64_t panelSessionGeneration_ = 0;
    ShortcutConfiguration configuration_;
    KeyboardShortcut activeOverlaySearchShortcut_{1, ModifierFlags::command, "S"};
    std::optional<KeyboardShortcut> activeOverlayDirectSearchShortcut_;
    std::optional<KeyboardShortcut> activeOverlayRowsShortcut_{
        KeyboardShortcut{15, ModifierFlags::command, "R"}};
    std::uint64_t openingModifiers_ = 0;
    KeyboardShortcut sessionForwardShortcut_ = AppSettings::defaultForwardShortcut();
    bool sessionFiltersToFrontmostApplication_ = false;
    ShortcutCaptureHandler shortcutCaptureHandler_;
    std::optional<std::int64_t> capturedKeyCode_;
    std::set<std::int64_t> swallowedKeyCodes_;
    bool frontmostApplicationTakesShortcuts_ = false;
    // Whether the overlay's menu is open, and so takes the keyboard.
    bool applicationMenuIsOpen_ = false;
};

}  // namespace vorsett
