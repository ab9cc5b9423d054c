#include <cassert>
#include <set>

#include "control/ShortcutInterceptor.h"
#include "platform/Confinement.h"
#include "platform/Workspace.h"

namespace vorsett {

namespace {

using E = ShortcutStateMachine::Event::Kind;

}  // namespace

std::shared_ptr<ShortcutInterceptor> ShortcutInterceptor::make(Dependencies dependencies) {
    std::shared_ptr<ShortcutInterceptor> interceptor(
        new ShortcutInterceptor(std::move(dependencies)));
    std::weak_ptr<SwitcherPanelCommands> panel = interceptor->panelController_;
    if (!interceptor->searchFieldHasFocus_) {
        interceptor->searchFieldHasFocus_ = [panel] {
            auto strong = panel.lock();
            return strong && strong->primaryPanelIsKeyWindow() &&
                   strong->hasActiveSearchFieldEditor();
        };
    }
    if (!interceptor->bufferedSearchEventDelivery_) {
        interceptor->bufferedSearchEventDelivery_ = [panel](const KeyEvent& event) {
            auto strong = panel.lock();
            return strong && strong->handleSearchFieldKeyDown(event);
        };
    }
    interceptor->installPanelCallbacks();
    return interceptor;
}

ShortcutInterceptor::ShortcutInterceptor(Dependencies dependencies)
    : panelController_(std::move(dependencies.panelController)),
      settings_(std::move(dependencies.settings)),
      keyboardLayoutLabel_(std::move(dependencies.keyboardLayoutLabel)),
      bufferedSearchEventDelivery_(std::move(dependencies.searchEventDelivery)),
      searchFieldHasFocus_(std::move(dependencies.searchFieldHasFocus)),
      secureInputEnabled_(std::move(dependencies.secureInputEnabled)),
      screenIsLocked_(std::move(dependencies.screenIsLocked)),
      systemHotKeys_(std::move(dependencies.systemHotKeys)) {
    assert(panelController_ && settings_ && "the interceptor drives a panel from settings");
    configuration_ = ShortcutConfiguration::load(*settings_);
}

ShortcutInterceptor::~ShortcutInterceptor() {
    // The tap's callback holds the interceptor weakly; with the tap gone its
    // thread has nothing left to run.
    tapThread_.stopTapThread();
}

bool ShortcutInterceptor::takesShortcuts(const std::optional<std::string>& bundleIdentifier) {
    static const std::set<std::string> remoteClients{
        "com.apple.ScreenSharing",
        "com.microsoft.rdc.macos",
        "com.p5sys.jump.mac.viewer",
        "com.p5sys.jump.mac.viewer.web",
        "tv.parsec.www",
        "com.realvnc.vncviewer",
        "com.citrix.receiver.icaviewer.mac",
        "com.parallels.desktop.console",
        "com.vmware.fusion",
        "com.utmapp.UTM",
    };
    return bundleIdentifier && remoteClients.count(*bundleIdentifier) != 0;
}

bool ShortcutInterceptor::isRunning() const {
    std::lock_guard lock(stateLock_);
    return eventTap_ != nullptr;
}

ShortcutStateMachine::Phase ShortcutInterceptor::phase() const {
    std::lock_guard lock(stateLock_);
    return stateMachine_.phase();
}

void ShortcutInterceptor::setShortcutCaptureHandler(ShortcutCaptureHandler handler) {
    std::lock_guard lock(stateLock_);
    shortcutCaptureHandler_ = std::move(handler);
}

void ShortcutInterceptor::clearShortcutCapture() {
    std::lock_guard lock(stateLock_);
    shortcutCaptureHandler_ = nullptr;
    capturedKeyCode_.reset();
}

void ShortcutInterceptor::reloadShortcuts() {
    VORSETT_ASSERT_MAIN_QUEUE();
    ShortcutConfiguration configuration = ShortcutConfiguration::load(*settings_);
    bool running = false;
    {
        std::lock_guard lock(stateLock_);
        // An open session keeps its opening modifiers and overlay shortcuts.
        configuration_ = std::move(configuration);
        running = eventTap_ != nullptr;
    }
    if (running) {
        updateSystemHotKeys();
    }
}

bool ShortcutInterceptor::start() {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(stateLock_);
        if (eventTap_) {
            return true;
        }
        generation = ++tapGeneration_;
    }
    // The tap-disabled notices reach the callback without a bit of their own.
    std::uint64_t mask = 0;
    for (std::uint32_t type :
         {EventTapType::keyDown, EventTapType::keyUp, EventTapType::flagsChanged,
          EventTapType::tapDisabledByTimeout, EventTapType::tapDisabledByUserInput}) {
        mask |= eventMaskBit(type);
    }
    std::weak_ptr<ShortcutInterceptor> weak = weak_from_this();
    std::shared_ptr<KeyEventTap> tap =
        eventTap().createTap(mask, [weak, generation](std::uint32_t type, const KeyEvent& event) {
            auto self = weak.lock();
            if (!self) {
                return false;
            }
            std::lock_guard lock(self->stateLock_);
            // A tap being torn down passes everything: its session was
            // cancelled, and nothing may begin a new one.
            if (!self->eventTap_ || self->tapGeneration_ != generation) {
                return false;
            }
            return self->handleTapEventLocked(type, event);
        });
    if (!tap) {
        return false;
    }
    std::shared_ptr<RunLoopSource> source = eventTap().createRunLoopSource(tap);
    if (!source) {
        return false;
    }
    {
        std::lock_guard lock(stateLock_);
        eventTap_ = tap;
    }
    tapThread_.startTapThread(source);
    tap->setEnabled(true);
    Workspace& workspace = Installed<Workspace>::get();
    applicationActivationObserver_ = workspace.workspaceNotificationCenter().addObserver(
        WorkspaceNotification::didActivateApplication, [weak](const Notification& notification) {
            if (auto self = weak.lock()) {
                self->frontmostApplicationDidChange(notification.application
                                                        ? notification.application->bundleIdentifier
                                                        : std::nullopt);
            }
        });
    std::optional<RunningApplication> frontmost = workspace.frontmostApplication();
    const bool takes = takesShortcuts(frontmost ? frontmost->bundleIdentifier : std::nullopt);
    {
        std::lock_guard lock(stateLock_);
        frontmostApplicationTakesShortcuts_ = takes;
    }
    updateSystemHotKeys();
    refreshSecureInputState();
    return true;
}

void ShortcutInterceptor::stop() {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::vector<Action> actions;
    std::shared_ptr<KeyEventTap> tap;
    {
        std::lock_guard lock(stateLock_);
        actions = handleLocked(Event::of(E::cancel), true);
        cancelDelayedOverlayLocked();
        tap = std::move(eventTap_);
        eventTap_.reset();
        // Work the tap queued for the main queue and that has not run yet
        // belongs to the session cancelled here.
        ++tapGeneration_;
        openingModifiers_ = 0;
        swallowedKeyCodes_.clear();
        shortcutCaptureHandler_ = nullptr;
        capturedKeyCode_.reset();
    }
    performActions(actions);
    // Closed whether or not a session was open, even when the cancel above
    // closed it already.
    closeOverlay();
    if (tap) {
        tap->setEnabled(false);
    }
    tapThread_.stopTapThread();
    if (applicationActivationObserver_) {
        Installed<Workspace>::get().workspaceNotificationCenter().removeObserver(
            *applicationActivationObserver_);
        applicationActivationObserver_.reset();
    }
    secureInputHotKeys().unregisterAll();
    if (systemHotKeys_) {
        systemHotKeys_->restoreSuspendedHotKeys();
    }
}

void ShortcutInterceptor::refreshSecureInputState() {
    VORSETT_ASSERT_MAIN_QUEUE();
    const bool secureInput = secureInputEnabled_ && secureInputEnabled_();
    if (screenIsLocked_ && screenIsLocked_()) {
        bool inSession = false;
        {
            std::lock_guard lock(stateLock_);
            inSession = stateMachine_.isInSession();
        }
        if (inSession) {
            closeOverlay();
        }
    }
    KeyboardShortcut openingShortcut;
    {
        std::lock_guard lock(stateLock_);
        openingShortcut = sessionForwardShortcut_;
    }
    panelController_->updateSecureInput(secureInput, openingShortcut);
}

void ShortcutInterceptor::frontmostApplicationDidChange(
    const std::optional<std::string>& bundleIdentifier) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const bool takes = takesShortcuts(bundleIdentifier);
    bool changed = false;
    bool running = false;
    {
        std::lock_guard lock(stateLock_);
        changed = frontmostApplicationTakesShortcuts_ != takes;
        frontmostApplicationTakesShortcuts_ = takes;
        running = eventTap_ != nullptr;
    }
    refreshSecureInputState();
    if (!changed || !running) {
        return;
    }
    if (takes) {
        secureInputHotKeys().unregisterAll();
        return;
    }
    OpeningShortcutTable table;
    {
        std::lock_guard lock(stateLock_);
        table = configuration_.openingShortcutsByKind();
    }
    secureInputHotKeys().registerShortcuts(table);
}

SecureInputHotKeys& ShortcutInterceptor::secureInputHotKeys() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!secureInputHotKeys_) {
        std::weak_ptr<ShortcutInterceptor> weak = weak_from_this();
        secureInputHotKeys_ = SecureInputHotKeys::make([weak](OpeningShortcut shortcut) {
            if (auto self = weak.lock()) {
                self->secureInputHotKeyPressed(shortcut);
            }
        });
    }
    return *secureInputHotKeys_;
}

void ShortcutInterceptor::updateSystemHotKeys() {
    VORSETT_ASSERT_MAIN_QUEUE();
    OpeningShortcutTable table;
    bool takes = false;
    {
        std::lock_guard lock(stateLock_);
        table = configuration_.openingShortcutsByKind();
        takes = frontmostApplicationTakesShortcuts_;
    }
    if (takes) {
        secureInputHotKeys().unregisterAll();
    } else {
        secureInputHotKeys().registerShortcuts(table);
    }
    std::vector<KeyboardShortcut> shortcuts;
    {
        std::lock_guard lock(stateLock_);
        for (const auto& [kind, shortcut] : configuration_.openingShortcutsByKind()) {
            shortcuts.push_back(shortcut);
        }
    }
    if (systemHotKeys_) {
        systemHotKeys_->suspendHotKeys(shortcuts);
    }
}

}  // namespace vorsett
