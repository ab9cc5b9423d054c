#include "shell/ui/X11ResidentDesktop.h"

// Built only where the X11 backend is.
#ifdef VORSETT_HAS_X11

#include <QAccessible>
#include <mutex>

#include "control/ShortcutConfiguration.h"
#include "modes/CommandLineMode.h"
#include "platform/DesktopApplicationIndex.h"
#include "platform/DesktopEntry.h"
#include "platform/Installed.h"
#include "platform/Log.h"
#include "platform/ProcessInfo.h"
#include "platform/Strings.h"
#include "platform/ThemedIcons.h"
#include "platform/qt/QtFolderWatch.h"
#include "platform/qt/QtImageFileDecoder.h"
#include "platform/x11/X11Accessibility.h"
#include "settings/AppSettings.h"
#include "shell/WindowServerSentinel.h"
#ifdef VORSETT_HAS_ATSPI
#include "platform/x11/AtspiDeferredAccessibility.h"
#include "platform/x11/AtspiEnablement.h"
#endif
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11DesktopSettings.h"
#include "platform/x11/X11EventHub.h"
#include "platform/x11/X11EventTap.h"
#include "platform/x11/X11HotKeys.h"
#include "platform/x11/X11KeyTimeSource.h"
#include "platform/x11/X11Keys.h"
#include "platform/x11/X11PrivateFunctions.h"
#include "platform/x11/X11ScreenCapture.h"
#include "platform/x11/X11ScreenLock.h"
#include "platform/x11/X11SentinelWindow.h"
#include "platform/x11/X11SystemTray.h"
#include "platform/x11/X11WindowServer.h"
#include "platform/x11/X11Workspace.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {

namespace {

// The accessibility port: the X windows at once, and the applications' own
// trees (so windows show their tabs) once the session's accessibility bus
// answers; until then `tabsUnavailable` says why there are none.
std::shared_ptr<Accessibility> makeAccessibility(
    const std::shared_ptr<X11Connection>& connection, const std::function<Runtime&()>& runtime,
    const std::shared_ptr<X11EventHub>& events,
    std::function<std::optional<std::string>()>& tabsUnavailable) {
#ifdef VORSETT_HAS_ATSPI
    auto port = std::make_shared<AtspiDeferredAccessibility>(connection, runtime, events);
    tabsUnavailable = [weak = std::weak_ptr(port)]() -> std::optional<std::string> {
        auto strong = weak.lock();
        return strong ? strong->tabsUnavailableReason() : std::nullopt;
    };
    return port;
#else
    const std::string whyNoTabs = "this build has no AT-SPI support";
    static const Logger log{"X11ResidentDesktop"};
    log.notice("tabs are not available: " + whyNoTabs);
    tabsUnavailable = [whyNoTabs] { return std::optional(whyNoTabs); };
    return std::make_shared<X11Accessibility>(connection, runtime, events);
#endif
}

class X11ResidentDesktop final : public ResidentDesktop {
  public:
    explicit X11ResidentDesktop(X11DesktopUser user)
        : defaults_(user == X11DesktopUser::resident
                        ? UserDefaults::standard()
                        : UserDefaults::readOnlyCopy(UserDefaults::standardDomainName)) {}

    bool start(const std::shared_ptr<ThreadRuntime>& runtime, const std::string& display,
               std::string& whyNot, bool quiet) {
        connection_ = X11Connection::open(display);
        events_ = X11EventHub::start(display);
        if (!connection_ || !events_) {
            whyNot = "cannot connect to the X server at " + display;
            return false;
        }
        auto runtimeOf = [runtime]() -> Runtime& { return *runtime; };
        processInfo_ = std::make_unique<ScopedInstall<ProcessInfo>>(process_);
        const std::map<std::string, std::string> environment = process_->environment();
        const std::filesystem::path home = homeFolder(environment);
        screenLock_ = std::make_shared<X11ScreenLock>(connection_, events_);
        windowServer_ = std::make_unique<ScopedInstall<WindowServer>>(
            std::make_shared<X11WindowServer>(connection_, screenLock_, events_));
        // Applications whose windows bring no icon are drawn with the one the
        // user's icon theme has for them.
        themedIcons_ = ThemedIcons::make(
            std::make_shared<const IconTheme>(IconTheme::load(
                IconTheme::Folders::standard(environment, home),
                X11DesktopSettings::iconThemeName(*connection_, environment, home))),
            std::make_shared<QtImageFileDecoder>(), runtimeOf, X11Workspace::applicationIconPixels);
        workspace_ = std::make_shared<X11Workspace>(
            connection_, runtimeOf,
            DesktopApplicationIndex::load(DesktopEntry::applicationFolders(environment, home),
                                          DesktopEntry::currentMessagesLocale()),
            events_, themedIcons_);
        // An application opened from the overlay was asked for by a key press.
        workspace_->setUserTimeSource([keyTime = keyTime_] { return keyTime->time(); });
        installedWorkspace_ = std::make_unique<ScopedInstall<Workspace>>(workspace_);
        // A running tracker follows the lock through the workspace's notices.
        screenLock_->setChangeHandler(
            [workspace = std::weak_ptr<X11Workspace>(workspace_)](bool locked) {
                if (auto strong = workspace.lock()) {
                    strong->postScreenLockChange(locked);
                }
            });
        accessibility_ = std::make_unique<ScopedInstall<Accessibility>>(
            makeAccessibility(connection_, runtimeOf, events_, tabsUnavailableReason_));
        privateFunctions_ =
            std::make_unique<ScopedInstall<PrivateFunctions>>(std::make_shared<X11PrivateFunctions>(
                connection_, [keyTime = keyTime_] { return keyTime->time(); }));

        std::shared_ptr<X11KeyboardLayout> layout = X11KeyboardLayout::load(connection_);
        std::shared_ptr<X11ScreenCapture> capture =
            X11ScreenCapture::make(connection_, events_, runtimeOf);
        if (!layout || !capture) {
            whyNot = "the X server has no keyboard extension or no composite extension";
            return false;
        }
        layout_ = std::make_unique<ScopedInstall<KeyboardLayout>>(layout);
        hotKeys_ = std::make_unique<ScopedInstall<HotKeys>>(std::make_shared<X11HotKeys>());
        screenCapture_ = std::make_unique<ScopedInstall<ScreenCapture>>(capture);
        // Qt builds its accessibility bridge (what lets a screen reader read
        // the overlay) the first time anything asks about accessibility, and
        // the bridge asks the session's accessibility service, on the main
        // thread and with no bound but the bus's 25 s, whether a screen
        // reader runs. Built now, before the shortcuts are grabbed, a slow or
        // stopped service delays the start instead of leaving the program
        // holding Alt+Tab while its main thread waits.
        static_cast<void>(QAccessible::isActive());
        // The tap grabs whatever the settings make the opening shortcuts,
        // read afresh each time the grabs are refreshed.
        auto settings = std::make_shared<AppSettings>(defaults_);
        tap_ = std::make_shared<X11EventTap>(
            display, layout,
            [settings] {
                std::vector<X11EventTap::Shortcut> shortcuts;
                for (const auto& [kind, shortcut] :
                     ShortcutConfiguration::load(*settings).openingShortcutsByKind()) {
                    shortcuts.push_back(
                        {static_cast<std::uint16_t>(shortcut.keyCode), shortcut.modifierRawValue});
                }
                return shortcuts;
            },
            // A shortcut another program holds is said where the user who
            // started the program sees it, once per change; the program runs on
            // with its menu and settings, so another shortcut can be chosen.
            [quiet](const std::string& reason) {
                if (!quiet) {
                    writeStandardError("vorsett: " + reason);
                }
            });
        tap_->reportKeyboardHoldersTo(screenLock_);
        // Windows are known from what the window manager publishes, so without one the
        // program runs on but lists nothing; said once, where the user who started it sees
        // it. A window manager that starts later is picked up as it publishes its windows.
        if (!quiet && !connection_->windowManagerRuns()) {
            writeStandardError("vorsett: " + localizedString("x11_no_window_manager"));
        }
        keyTime_->set(tap_);
        installedTap_ = std::make_unique<ScopedInstall<EventTap>>(tap_);
        applicationRoots_ = ApplicationCatalog::defaultApplicationRoots(environment, home);
        entriesQueue_ = runtime->makeQueue("app.quorvell.Vorsett.application-entries",
                                           QualityOfService::utility);
        return true;
    }

    // The application folders are watched while the program runs: an
    // application installed (or removed) after the start is named, drawn and
    // offered by the search as if it had been there. The entries are read
    // again off the main queue, and the workspace knows them before the
    // search's catalog is told.
    void watchInstalledApplications(std::function<void()> changed) override {
        std::weak_ptr<X11Workspace> workspace = workspace_;
        folderWatch_ = std::make_unique<QtFolderWatch>(
            applicationRoots_, installedApplicationsSettle,
            [workspace, folders = applicationRoots_, queue = entriesQueue_,
             changed = std::move(changed)] {
                queue->async([workspace, folders, changed] {
                    DesktopApplicationIndex index = DesktopApplicationIndex::load(
                        folders, DesktopEntry::currentMessagesLocale());
                    if (auto strong = workspace.lock()) {
                        strong->setInstalledApplications(std::move(index));
                    }
                    runtime().mainQueue()->async(changed);
                });
            });
    }

    ~X11ResidentDesktop() override {
        folderWatch_.reset();
        askApplicationsForTabs(false);
        sentinelWindow_.reset();
        installedTap_.reset();
        keyTime_->set(nullptr);
        tap_.reset();
        screenCapture_.reset();
        hotKeys_.reset();
        layout_.reset();
        privateFunctions_.reset();
        accessibility_.reset();
        if (screenLock_) {
            screenLock_->setChangeHandler(nullptr);
        }
        installedWorkspace_.reset();
        workspace_.reset();
        windowServer_.reset();
        processInfo_.reset();
        if (events_) {
            events_->stop();
        }
    }

    std::shared_ptr<UserDefaults> defaults() override { return defaults_; }

    std::shared_ptr<ScreenTimeSentinel> sentinel() override {
        if (!sentinelWindow_) {
            sentinelWindow_ = std::make_unique<X11SentinelWindow>(connection_);
        }
        return std::make_shared<WindowServerSentinel>(
            [window = sentinelWindow_.get()] { return window->orderIn(); });
    }

    bool secureInputEnabled() override { return tap_->isSecureEventInputEnabled(); }

    std::optional<Color> panelTextColor() override {
        return connection_ ? X11SystemTray::foregroundColor(*connection_) : std::nullopt;
    }

    bool displayConnectionBroke() override {
        // A connection that sent nothing since the server went away does
        // not know yet: a round trip finds out.
        if (!connection_) {
            return false;
        }
        connection_->sync();
        return connection_->failed();
    }

    std::vector<std::string> applicationRoots() override { return applicationRoots_; }

    bool windowManagerRuns() override { return connection_ && connection_->windowManagerRuns(); }

    std::optional<std::string> tabsUnavailableReason() const override {
        return tabsUnavailableReason_ ? tabsUnavailableReason_() : std::nullopt;
    }

    // The accessibility service is asked on the session bus, which answers
    // whether or not the accessibility bus has yet; a refusal is logged.
    bool canAskApplicationsForTabs() const override {
#ifdef VORSETT_HAS_ATSPI
        return true;
#else
        return false;
#endif
    }

    // Nothing of it outlasts the program: what it turned on is put back as
    // it was when the desktop goes. The service is asked from the holder's
    // thread, never from the main queue.
    void askApplicationsForTabs(bool on) override {
#ifdef VORSETT_HAS_ATSPI
        if (!enablement_ && on) {
            enablement_ = std::make_unique<AtspiEnablementHolder>([](const std::string& whyNot) {
                static const Logger log{"X11ResidentDesktop"};
                log.error("cannot turn the desktop's accessibility on yet: " + whyNot);
            });
        }
        if (enablement_) {
            enablement_->ask(on);
        }
#else
        (void)on;
#endif
    }

    void didFinishLaunching(const std::shared_ptr<ApplicationHost>&) override {
        if (defaults_->boolForKey(AppSettings::Key::asksApplicationsForTabs)) {
            askApplicationsForTabs(true);
        }
    }

    std::function<std::optional<IconHandle>(const std::string&)> applicationIconLoader() override {
        std::weak_ptr<ThemedIcons> icons = themedIcons_;
        return [icons](const std::string& entry) -> std::optional<IconHandle> {
            auto strong = icons.lock();
            return strong ? strong->iconOfDesktopEntry(entry) : std::nullopt;
        };
    }

    QtPanelSurfaceFactory::IconImageProvider iconImages() override {
        std::weak_ptr<X11Workspace> workspace = workspace_;
        return [workspace](const IconHandle& icon) -> std::shared_ptr<const Image> {
            auto strong = workspace.lock();
            return strong ? strong->iconImage(icon) : nullptr;
        };
    }

  private:
    static std::filesystem::path homeFolder(const std::map<std::string, std::string>& environment) {
        auto found = environment.find("HOME");
        return found != environment.end() ? std::filesystem::path(found->second)
                                          : std::filesystem::path();
    }

    std::shared_ptr<UserDefaults> defaults_;
    std::shared_ptr<SystemProcessInfo> process_ = std::make_shared<SystemProcessInfo>();
    std::shared_ptr<X11KeyTimeSource> keyTime_ = std::make_shared<X11KeyTimeSource>();
    std::shared_ptr<X11Connection> connection_;
    std::shared_ptr<X11EventHub> events_;
    std::shared_ptr<X11ScreenLock> screenLock_;
    std::unique_ptr<ScopedInstall<ProcessInfo>> processInfo_;
    std::unique_ptr<ScopedInstall<WindowServer>> windowServer_;
    std::shared_ptr<X11Workspace> workspace_;
    std::unique_ptr<ScopedInstall<Workspace>> installedWorkspace_;
    std::unique_ptr<ScopedInstall<Accessibility>> accessibility_;
    std::unique_ptr<ScopedInstall<PrivateFunctions>> privateFunctions_;
    std::unique_ptr<ScopedInstall<KeyboardLayout>> layout_;
    std::unique_ptr<ScopedInstall<HotKeys>> hotKeys_;
    std::unique_ptr<ScopedInstall<ScreenCapture>> screenCapture_;
    std::shared_ptr<X11EventTap> tap_;
    std::unique_ptr<ScopedInstall<EventTap>> installedTap_;
    std::vector<std::string> applicationRoots_;
    // A package writes its files over a moment: the entries are read again
    // once the folders have been quiet this long.
    static constexpr std::chrono::milliseconds installedApplicationsSettle{1000};
    std::unique_ptr<QtFolderWatch> folderWatch_;
    std::shared_ptr<SerialQueue> entriesQueue_;
    // The icon theme's icons, shared by the workspace and the application
    // catalog, so that an installed application and its running windows
    // draw the same icon.
    std::shared_ptr<ThemedIcons> themedIcons_;
    std::function<std::optional<std::string>()> tabsUnavailableReason_;
    std::unique_ptr<X11SentinelWindow> sentinelWindow_;
#ifdef VORSETT_HAS_ATSPI
    std::unique_ptr<AtspiEnablementHolder> enablement_;
#endif
};

}  // namespace

std::unique_ptr<ResidentDesktop> startX11ResidentDesktop(std::shared_ptr<ThreadRuntime> runtime,
                                                         const std::string& display,
                                                         std::string& whyNot, X11DesktopUser user) {
    auto desktop = std::make_unique<X11ResidentDesktop>(user);
    if (!desktop->start(runtime, display, whyNot, user == X11DesktopUser::tool)) {
        return nullptr;
    }
    return desktop;
}

}  // namespace vorsett

#endif  // VORSETT_HAS_X11
