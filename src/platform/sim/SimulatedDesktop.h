#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/CheckedMutex.h"
#include "platform/EventTap.h"
#include "platform/HotKeys.h"
#include "platform/Installed.h"
#include "platform/PrivateFunctions.h"
#include "platform/ProcessInfo.h"
#include "platform/Runtime.h"
#include "platform/ScreenCapture.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"
#include "platform/sim/SimulatedNode.h"

namespace vorsett {

class SimulatedAccessibility;
class SimulatedWindowServer;
class SimulatedWorkspace;
class SimulatedPrivateFunctions;
class SimulatedProcessInfo;
class SimulatedObserver;
class SimulatedScreenCapture;
class SimulatedKeyboard;

// Windows at or below the desktop-icon level are desktop elements (the desktop picture, the
// icons on the desktop).
inline constexpr int desktopIconLayer = -2147483603;

struct ApplicationSpec {
    std::optional<std::string> bundleIdentifier;
    std::optional<std::string> name;
    // 0 picks the next free process identifier.
    ProcessIdentifier processIdentifier = 0;
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    // Derived from the name when absent ("/Applications/<name>.app").
    std::optional<std::string> bundleLocation{};
    std::optional<std::string> executableLocation{};
    std::optional<IconHandle> icon{};
    bool hidden = false;
};

struct WindowSpec {
    std::string title;
    Rect frame{100, 100, 800, 600};
    // 0 picks the next free window number.
    WindowNumber number = 0;
    int layer = 0;
    std::string role = "AXWindow";
    std::optional<std::string> subrole = std::string("AXStandardWindow");
    bool modal = false;
    bool hasMinimizeButton = true;
    bool minimizeButtonEnabled = true;
    bool minimized = false;
    bool fullScreen = false;
    int space = 1;
    // Whether the window server lists the window, and whether the
    // application's accessibility tree has it.
    bool listed = true;
    bool accessible = true;
    // The window list's title when it differs from the accessibility title.
    std::optional<std::string> windowListTitle{};
    // Shown only as a thumbnail in the Stage Manager strip: the window list
    // gives the thumbnail's bounds, accessibility the real frame.
    bool stageManagerThumbnail = false;
};

// A whole desktop in memory: processes, windows, accessibility trees,
// displays and the login session, behind every desktop port. Tests shape the
// world with `DesktopBuilder` or the construction calls below, change it with
// the mutation calls (which post the notifications the real system would),
// and turn knobs for latency, failures and missing functions.
//
// Accessibility requests charge the answering application's latency to the
// runtime's clock (`Runtime::sleep`), so with a virtual runtime they take
// virtual time. Notifications are delivered on the runtime's main queue.
//
// All calls are thread-safe.
class SimulatedDesktop : public std::enable_shared_from_this<SimulatedDesktop> {
  public:
    // Without a runtime, the installed runtime is used at each call.
    static std::shared_ptr<SimulatedDesktop> make(std::shared_ptr<Runtime> runtime = nullptr);
    ~SimulatedDesktop();

    SimulatedDesktop(const SimulatedDesktop&) = delete;
    SimulatedDesktop& operator=(const SimulatedDesktop&) = delete;

    // ---- Ports ------------------------------------------------------------
    std::shared_ptr<Accessibility> accessibility();
    std::shared_ptr<WindowServer> windowServer();
    std::shared_ptr<Workspace> workspace();
    std::shared_ptr<PrivateFunctions> privateFunctions();
    std::shared_ptr<ProcessInfo> processInfo();
    SimulatedProcessInfo& simulatedProcessInfo();
    std::shared_ptr<ScreenCapture> screenCapture();
    SimulatedScreenCapture& simulatedScreenCapture();
    std::shared_ptr<EventTap> eventTap();
    std::shared_ptr<HotKeys> hotKeys();
    // The keyboard: typing into the event taps, Secure Input, hot keys.
    SimulatedKeyboard& keyboard();

    // Installs every port for the lifetime of the returned object.
    class Installation {
      public:
        explicit Installation(SimulatedDesktop& desktop);

      private:
        ScopedInstall<Accessibility> accessibility_;
        ScopedInstall<WindowServer> windowServer_;
        ScopedInstall<Workspace> workspace_;
        ScopedInstall<PrivateFunctions> privateFunctions_;
        ScopedInstall<ProcessInfo> processInfo_;
        ScopedInstall<ScreenCapture> screenCapture_;
        ScopedInstall<EventTap> eventTap_;
        ScopedInstall<HotKeys> hotKeys_;
    };
    std::unique_ptr<Installation> install();

    // ---- Building (no notifications) --------------------------------------
    ProcessIdentifier addApplication(ApplicationSpec spec);
    // A helper process whose bundle lies inside `owner`'s bundle
    // (".../Contents/Frameworks/<name>.app"), an accessory by default.
    ProcessIdentifier addHelper(ProcessIdentifier owner, ApplicationSpec spec);
    WindowNumber addWindow(ProcessIdentifier process, WindowSpec spec);
    // Turns `window` into a set of native window tabs: one window per title,
    // the first being `window` itself (retitled), all sharing its frame; the
    // selected one is the only one on screen and in the accessibility tree,
    // and it shows a tab bar of radio buttons. Answers the tabs' windows.
    std::vector<WindowNumber> makeNativeTabs(WindowNumber window,
                                             const std::vector<std::string>& titles,
                                             std::size_t selected = 0);
    // Tabs drawn by the application inside one window: a tab group of radio
    // buttons; the window's title follows the selected tab.
    void addInWindowTabs(WindowNumber window, const std::vector<std::string>& titles,
                         std::size_t selected = 0);
    // Tabs listed by the window's "AXTabs" attribute.
    void addExplicitTabs(WindowNumber window, const std::vector<std::string>& titles,
                         std::size_t selected = 0);
    // A sheet attached to `window`: a window of its own in the window list,
    // an "AXSheet" child in the accessibility tree, focused while its window is.
    WindowNumber addSheet(WindowNumber window, const std::string& title);
    // An element of the test's own making under `parent` (its "AXChildren"
    // and "AXParent" follow).
    AXElement addCustomElement(const AXElement& parent, const std::string& role,
                               std::map<std::string, AXValue> attributes = {},
                               std::vector<std::string> actions = {});
    void setDisplays(std::vector<Display> displays);
    void setOwnProcess(ProcessIdentifier process);
    void setSymbolicHotKey(std::int32_t hotKey, std::uint16_t keyCode, std::uint32_t modifiers,
                           bool enabled);

    // ---- Mutations (post notifications) -----------------------------------
    ProcessIdentifier launch(ApplicationSpec spec);
    void terminate(ProcessIdentifier process);
    // Makes the application frontmost without changing its focused window.
    void activate(ProcessIdentifier process);
    // Makes the application frontmost as `activate` does, when the window is one
    // of its own: none of its other windows is restored, raised or shown on its
    // Space. False when the window is not the process's.
    bool activateThroughWindow(ProcessIdentifier process, WindowNumber window);
    void hide(ProcessIdentifier process);
    void unhide(ProcessIdentifier process);
    WindowNumber openWindow(ProcessIdentifier process, WindowSpec spec);
    void closeWindow(WindowNumber window);
    // Activates the window's application, raises the window and makes it the
    // focused and main window (a minimized window is restored first; a tab
    // is selected in its set).
    void focus(WindowNumber window);
    void setFrame(WindowNumber window, Rect frame);
    void moveWindow(WindowNumber window, Point origin);
    void resizeWindow(WindowNumber window, Size size);
    void minimize(WindowNumber window);
    void deminimize(WindowNumber window);
    void setTitle(WindowNumber window, const std::string& title);
    void setFullScreen(WindowNumber window, bool fullScreen);
    // Selects a tab of a native tab set (by any of its windows) or of the
    // window's own tabs.
    void selectTab(WindowNumber window, std::size_t index);
    void moveToSpace(WindowNumber window, int space);
    void switchToSpace(int space);
    // Puts the Screen Time block overlay over the window (a window of
    // "ScreenTimeViewService" covering all but its title bar; the blocked
    // window's title disappears from the window list) or removes it.
    void blockWithScreenTime(WindowNumber window);
    void unblockScreenTime(WindowNumber window);
    void sleepDisplays();
    void wakeDisplays();
    void sleepSystem();
    void wakeSystem();
    void lockScreen();
    void unlockScreen();
    void startScreenSaver();
    void stopScreenSaver();
    void setSessionOnConsole(bool onConsole);
    void changeDisplays(std::vector<Display> displays);
    // Delivers one accessibility notification for an element as the
    // application would.
    void postAccessibilityNotification(const AXElement& element, const std::string& name);

    // ---- Knobs ------------------------------------------------------------
    // Seconds each accessibility request to the application takes.
    void setLatency(ProcessIdentifier process, double seconds);
    // An unresponsive application answers nothing: every request waits for
    // the element's time-out and fails with `cannotComplete`.
    void setUnresponsive(ProcessIdentifier process, bool unresponsive);
    // Every request to the application fails with `error` (success clears).
    void failRequests(ProcessIdentifier process, AXError error);
    // An attribute of one element fails with `error`. With `success` the read
    // succeeds without a value, which some applications do.
    void failAttribute(const AXElement& element, const std::string& attribute, AXError error);
    void clearFailure(const AXElement& element, const std::string& attribute);
    // The application carries `action` out on the element but answers after
    // the asker stopped waiting: the request fails with `cannotComplete`.
    void answerActionLate(const AXElement& element, const std::string& action);
    // Sets an attribute of any element, overriding what the model says.
    // Without a value the attribute exists but reads as `noValue`.
    void setAttribute(const AXElement& element, const std::string& attribute,
                      std::optional<AXValue> value);
    void removeAttribute(const AXElement& element, const std::string& attribute);
    // Runs `handler` whenever `action` is performed on the element (adding
    // the action to the element's actions). It runs on the caller's thread
    // after the desktop's own reaction, and may change the world.
    void onAction(const AXElement& element, const std::string& action,
                  std::function<void()> handler);
    void setObserverCreationFails(ProcessIdentifier process, bool fails);
    void setNotificationUnsupported(ProcessIdentifier process, const std::string& name);
    // Registrations fail with `error` (success clears).
    void failRegistrations(ProcessIdentifier process, AXError error);
    void setAccessibilityTrusted(bool trusted);
    void setScreenCaptureGranted(bool granted);
    // Access granted by the next request for screen capture.
    void setScreenCaptureGrantedOnRequest(bool granted);
    // Every URL the workspace is asked to open fails with `failure` and is
    // not recorded as opened; none lets them open again.
    void setOpenURLFailure(std::optional<WorkspaceOpenError> failure);
    void setWindowListAvailable(bool available);
    void setSessionDictionaryAvailable(bool available);
    // Whether the private call gives the window's number (else it fails).
    void setWindowNumberReadable(WindowNumber window, bool readable);
    // Whether "AXWindows" lists windows on Spaces that are not shown.
    void setAccessibilityListsOtherSpaces(bool lists);
    // Private functions by symbol ("_AXUIElementGetWindow", "GetProcessForPID",
    // "_SLPSSetFrontProcessWithOptions", "SLPSPostEventRecordTo",
    // "SLSSetSymbolicHotKeyEnabled", "SLSIsSymbolicHotKeyEnabled",
    // "SLSGetSymbolicHotKeyValue") or by library ("HIServices", "HIToolbox",
    // "SkyLight"), missing from the next resolution on.
    void setPrivateFunctionMissing(const std::string& symbolOrLibrary, bool missing = true);

    // ---- Activation (SimulatedActivation.cpp) -----------------------------
    // Requests from outside to focus one of the application's windows (the
    // make-key event, raising it, making it main or focused, a Window-menu
    // press) take effect only once `seconds` have passed on the runtime's
    // clock; the latest request wins. Raising and activating are not delayed.
    void setFocusDelay(ProcessIdentifier process, double seconds);
    // Such requests are ignored altogether: the focused window then changes
    // only when the user focuses one (`focus`) or the application picks one.
    void setFocusNeverArrives(ProcessIdentifier process, bool never = true);
    // The next time a window is brought forward on `window`'s Space from another
    // Space, `window` takes the focus `after` seconds later, once: as an X11 window
    // manager's desktop switch focuses that desktop's last window, and a client
    // that answers it late takes the focus from the window that was asked for.
    void setFocusFallback(WindowNumber window, double after);
    // The private window-number call answers `reported` for the window's
    // element, as a stale or reused element does (0 restores its own number).
    void setReportedWindowNumber(WindowNumber window, WindowNumber reported);
    // Makes `change` happen `seconds` from now on the runtime's clock, as an application
    // that reacts to a request a while later: the change runs before the first
    // accessibility request made once its time has come, or on the main queue at that
    // time, whichever comes first, and only once. It may change the world.
    void changeAfter(double seconds, std::function<void()> change);

    // Gives the application a menu bar ("Apple", "File", "Window", "Help").
    // The Window menu holds "Minimize" and "Zoom" and then one item per
    // window of the application at this moment (by window number, identifier
    // "makeKeyAndOrderFront:"); pressing an item restores, raises and focuses
    // its window, moving to its Space. Answers the Window menu.
    AXElement addWindowMenu(ProcessIdentifier process);
    // Appends an item with this title to the application's Window menu
    // (made first when missing) that brings `target` forward when pressed;
    // a target of 0 makes an item that does nothing.
    AXElement addWindowMenuItem(ProcessIdentifier process, const std::string& title,
                                WindowNumber target);

    // ---- Looking at the world ---------------------------------------------
    ProcessIdentifier ownProcessIdentifier() const;
    std::optional<ProcessIdentifier> processNamed(const std::string& bundleIdentifier) const;
    std::optional<WindowNumber> windowTitled(const std::string& title) const;
    std::vector<WindowNumber> windowsOf(ProcessIdentifier process) const;
    std::optional<ProcessIdentifier> frontmostProcess() const;
    std::optional<WindowNumber> focusedWindow(ProcessIdentifier process) const;
    // Front to back, every layer.
    std::vector<WindowNumber> stackingOrder() const;
    Rect frame(WindowNumber window) const;
    bool isMinimized(WindowNumber window) const;
    bool isOnScreen(WindowNumber window) const;
    std::string title(WindowNumber window) const;
    int activeSpace() const;

    AXElement applicationElement(ProcessIdentifier process) const;
    AXElement windowElement(WindowNumber window) const;
    AXElement minimizeButtonElement(WindowNumber window) const;
    AXElement tabGroupElement(WindowNumber window) const;
    std::vector<AXElement> tabElements(WindowNumber window) const;
    // The messaging time-out last set on the element (0 when never set).
    float messagingTimeout(const AXElement& element) const;

    // Requests the applications received (attribute copies and sets,
    // action-name copies, actions), failed ones included.
    std::int64_t requestsServed() const;
    std::int64_t requestsServed(ProcessIdentifier process) const;
    // Every action performed successfully, in order.
    std::vector<std::pair<AXElement, std::string>> performedActions() const;
    int accessibilityPromptCount() const;
    int screenCaptureRequestCount() const;
    std::vector<std::string> openedURLs() const;
    std::vector<EventRecordBytes> postedEventRecords() const;
    struct FrontProcessCall {
        ProcessIdentifier process = 0;
        WindowNumber window = 0;
        std::uint32_t options = 0;
    };
    std::vector<FrontProcessCall> frontProcessCalls() const;
    // Observers alive now, and registrations they hold.
    std::size_t observerCount() const;
    std::size_t registrationCount(const AXElement& element, const std::string& name) const;

  private:
    friend class SimulatedAccessibility;
    friend class SimulatedWindowServer;
    friend class SimulatedWorkspace;
    friend class SimulatedPrivateFunctions;
    friend class SimulatedObserver;
    friend class DesktopBuilder;
    friend class SimulatedScreenCapture;

    explicit SimulatedDesktop(std::shared_ptr<Runtime> runtime);

    struct Process {
        RunningApplication facts;
        std::shared_ptr<SimulatedNode> applicationNode;
        WindowNumber focusedWindow = 0;
        double latency = 0;
        bool unresponsive = false;
        AXError failingRequests = AXError::success;
        AXError failingRegistrations = AXError::success;
        bool observerCreationFails = false;
        std::set<std::string> unsupportedNotifications;
        std::int64_t requestsServed = 0;
        double focusDelay = 0;
        bool focusNeverArrives = false;
        // A focus request still on its way, and when it arrives.
        WindowNumber pendingFocus = 0;
        double pendingFocusDue = 0;
        AXElement windowMenu;
    };

    struct Window {
        WindowNumber number = 0;
        ProcessIdentifier process = 0;
        WindowSpec spec;
        std::shared_ptr<SimulatedNode> node;
        std::shared_ptr<SimulatedNode> minimizeButton;
        bool numberReadable = true;
        bool screenTimeBlocked = false;
        WindowNumber screenTimeOverlay = 0;
        WindowNumber sheetParent = 0;
        std::vector<WindowNumber> sheets;
        // Native tab set this window belongs to, or 0.
        std::uint64_t nativeTabSet = 0;
        // Tabs the window draws itself, or 0.
        std::uint64_t ownTabSet = 0;
        // What the private window-number call answers, when not its own.
        WindowNumber reportedNumber = 0;
    };

    struct TabSet {
        std::uint64_t identifier = 0;
        ProcessIdentifier process = 0;
        enum class Style { native, inWindow, explicitList } style = Style::native;
        // Native: one window per tab. Others: the hosting window.
        std::vector<WindowNumber> windows;
        std::vector<std::string> titles;
        std::size_t selected = 0;
        std::shared_ptr<SimulatedNode> groupNode;
        std::vector<std::shared_ptr<SimulatedNode>> buttons;
    };

    struct SymbolicHotKey {
        std::uint16_t keyCode = 0;
        std::uint32_t modifiers = 0;
        bool enabled = true;
    };

    // Work to hand to the main queue once the lock is released.
    using Outbox = std::vector<std::function<void()>>;

    Runtime& runtime() const;

    // All of the following expect the lock to be held.
    std::shared_ptr<SimulatedNode> makeNode(ProcessIdentifier process, SimulatedNode::Kind kind);
    Process* findProcess(ProcessIdentifier process);
    const Process* findProcess(ProcessIdentifier process) const;
    Window* findWindow(WindowNumber window);
    const Window* findWindow(WindowNumber window) const;
    Window& window(WindowNumber window);
    TabSet* findTabSet(std::uint64_t identifier);
    const TabSet* findTabSet(std::uint64_t identifier) const;
    ProcessIdentifier addApplicationLocked(ApplicationSpec spec);
    WindowNumber addWindowLocked(ProcessIdentifier process, WindowSpec spec);
    bool windowIsOnScreen(const Window& window) const;
    bool windowInAccessibility(const Window& window) const;
    bool windowCanBeFocused(const Window& window) const;
    std::vector<WindowNumber> accessibilityWindows(ProcessIdentifier process) const;
    Rect windowListBounds(const Window& window) const;
    PropertyDictionary describe(const Window& window) const;
    void raise(WindowNumber window);
    void refocus(ProcessIdentifier process, Outbox& outbox);
    void setFocusedWindow(ProcessIdentifier process, WindowNumber window, Outbox& outbox);
    void setFrontmost(std::optional<ProcessIdentifier> process, Outbox& outbox);
    void destroyNode(const std::shared_ptr<SimulatedNode>& node, Outbox& outbox);
    void destroyWindow(WindowNumber window, Outbox& outbox, bool notify = true);
    void fallBackToNextApplication(ProcessIdentifier leaving, Outbox& outbox);
    void selectTabLocked(TabSet& set, std::size_t index, Outbox& outbox);
    static std::size_t tabPosition(const TabSet& set, const SimulatedNode& button);
    void changeFrame(Window& window, Rect frame, Outbox& outbox);
    // Delivers `name` from `source` to the registrations on `source` or on
    // its application element, handing the callbacks `subject` (by default
    // the source itself).
    void postAX(const std::shared_ptr<SimulatedNode>& source, const std::string& name,
                Outbox& outbox, const std::shared_ptr<SimulatedNode>& subject = nullptr);
    void postWorkspace(const char* name, std::optional<ProcessIdentifier> process, Outbox& outbox);
    void postDistributed(const char* name, Outbox& outbox);
    void postDefault(const char* name, Outbox& outbox);
    std::optional<RunningApplication> snapshot(ProcessIdentifier process) const;
    // Activation (SimulatedActivation.cpp), lock held: a request from outside
    // to focus a window, subject to the process's focus knobs; applying the
    // requests whose time has come; switching to a window's Space as
    // bringing it forward does.
    void requestFocus(ProcessIdentifier process, WindowNumber window, Outbox& outbox);
    void settleFocus(Outbox& outbox);
    void takeFallbackFocus(WindowNumber window);
    void bringToActiveSpace(const Window& window, Outbox& outbox);
    // Without the lock: what a Window-menu item does when pressed.
    void orderFrontFromMenu(WindowNumber window);
    void flush(Outbox& outbox);
    // Without the lock: runs the scheduled changes whose time has come.
    void runDueChanges();
    bool privateFunctionMissing(const std::string& symbol, const std::string& library) const;

    // Accessibility model (SimulatedDesktopTree.cpp).
    std::shared_ptr<SimulatedNode> nodeOf(const AXElement& element) const;
    AXAttributeResult readAttribute(const SimulatedNode& node, const std::string& attribute) const;
    std::vector<std::string> actionNames(const SimulatedNode& node) const;
    AXError writeAttribute(SimulatedNode& node, const std::string& attribute, const AXValue& value,
                           Outbox& outbox);
    AXError perform(SimulatedNode& node, const std::string& action, Outbox& outbox);
    bool supportsNotification(const SimulatedNode& node, const std::string& name) const;
    std::vector<AXElement> childrenOf(const SimulatedNode& node) const;
    AXElement parentOf(const SimulatedNode& node) const;

    // Runs one request to an application: checks, latency, then `body`
    // under the lock. Counts it as served when `counted`.
    AXError request(const AXElement& element, bool counted,
                    const std::function<AXError(SimulatedNode&, Outbox&)>& body);

    mutable CheckedMutex mutex_;
    std::shared_ptr<Runtime> runtime_;

    std::map<ProcessIdentifier, Process> processes_;
    std::vector<ProcessIdentifier> launchOrder_;
    std::map<WindowNumber, Window> windows_;
    std::map<std::uint64_t, TabSet> tabSets_;
    std::vector<WindowNumber> stacking_;  // front to back
    std::vector<std::weak_ptr<SimulatedObserver>> observers_;
    std::vector<std::shared_ptr<SimulatedNode>> allNodes_;  // by serial - 1
    // Application elements made for processes the desktop does not know.
    std::map<ProcessIdentifier, std::shared_ptr<SimulatedNode>> unknownApplications_;
    std::vector<Display> displays_;
    std::map<std::int32_t, SymbolicHotKey> symbolicHotKeys_;

    ProcessIdentifier nextProcess_ = 1001;
    WindowNumber nextWindow_ = 101;
    std::uint64_t nextSerial_ = 1;
    std::uint64_t nextTabSet_ = 1;
    ProcessIdentifier ownProcess_ = 0;
    std::optional<ProcessIdentifier> frontmost_;
    ProcessIdentifier screenTimeProcess_ = 0;
    int activeSpace_ = 1;
    WindowNumber focusFallback_ = 0;
    double focusFallbackDelay_ = 0;

    bool trusted_ = true;
    int promptCount_ = 0;
    bool screenCaptureGranted_ = true;
    bool screenCaptureGrantedOnRequest_ = true;
    int screenCaptureRequests_ = 0;
    bool windowListAvailable_ = true;
    bool sessionDictionaryAvailable_ = true;
    bool sessionOnConsole_ = true;
    bool screenLocked_ = false;
    bool accessibilityListsOtherSpaces_ = true;
    std::set<std::string> missingPrivateFunctions_;
    std::int64_t requestsServed_ = 0;
    std::vector<std::string> openedURLs_;
    std::optional<WorkspaceOpenError> openURLFailure_;
    std::vector<std::pair<AXElement, std::string>> performedActions_;
    std::vector<EventRecordBytes> postedEventRecords_;
    std::vector<FrontProcessCall> frontProcessCalls_;
    struct ScheduledChange {
        double due = 0;
        std::shared_ptr<std::function<void()>> change;
    };
    // In the order scheduled; a change is taken out before it runs.
    std::vector<ScheduledChange> scheduledChanges_;

    std::shared_ptr<SimulatedAccessibility> accessibility_;
    std::shared_ptr<SimulatedWindowServer> windowServer_;
    std::shared_ptr<SimulatedWorkspace> workspace_;
    std::shared_ptr<SimulatedPrivateFunctions> privateFunctions_;
    std::shared_ptr<SimulatedProcessInfo> processInfo_;
    // Made on first use.
    std::shared_ptr<SimulatedScreenCapture> screenCapture_;
    std::shared_ptr<SimulatedKeyboard> keyboard_;
};

}  // namespace vorsett
