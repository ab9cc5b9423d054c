// The program's first run on a real X11 desktop with a system tray, started as
// a new user starts it: a fresh home, the welcome window open, and what
// quitting or hiding from there leaves behind. `vorsett` runs as a process of
// its own; keys and clicks are typed by xdotool.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <xcb/xcb.h>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/x11/X11Connection.h"
#include "settings/AppSettings.h"
#include "shell/ProgramDesktopProbes.h"
#include "support/TemporaryFolder.h"
#include "support/desktop/XvfbDesktop.h"

#ifndef VORSETT_PROGRAM
#error "the tests need the path of the built program"
#endif

namespace vorsett {
namespace {

namespace fs = std::filesystem;

// The bounds on the waits only keep a hung program from hanging the tests.
constexpr int generousMilliseconds = 60000;

// A system tray as a desktop's panel runs one: it owns the screen's tray
// selection, takes each icon window a client asks it to dock into a window of
// its own and shows it there.
class SystemTrayStandIn {
  public:
    explicit SystemTrayStandIn(const std::string& display)
        : connection_(X11Connection::open(display)) {
        if (!connection_) {
            return;
        }
        xcb_connection_t* c = connection_->raw();
        const xcb_screen_t& screen = connection_->screen();
        window_ = xcb_generate_id(c);
        // A panel's strip at the top right, left alone by the window manager.
        const std::uint32_t values[] = {screen.white_pixel, 1};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window_, screen.root,
                          static_cast<std::int16_t>(screen.width_in_pixels - 200), 0, 200, 30, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen.root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c, window_);
        const xcb_atom_t selection =
            connection_->atom("_NET_SYSTEM_TRAY_S" + std::to_string(connection_->screenNumber()));
        xcb_set_selection_owner(c, window_, selection, XCB_CURRENT_TIME);
        // Clients that started before the tray learn of it from the root.
        xcb_client_message_event_t announcement{};
        announcement.response_type = XCB_CLIENT_MESSAGE;
        announcement.format = 32;
        announcement.window = screen.root;
        announcement.type = connection_->atom("MANAGER");
        announcement.data.data32[0] = XCB_CURRENT_TIME;
        announcement.data.data32[1] = selection;
        announcement.data.data32[2] = window_;
        xcb_send_event(c, 0, screen.root, XCB_EVENT_MASK_STRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&announcement));
        connection_->sync();
    }

    bool started() const { return connection_ != nullptr; }

    // The icon windows docked so far, once the requests that came are taken.
    const std::vector<xcb_window_t>& icons() {
        takeRequests();
        return icons_;
    }

  private:
    void takeRequests() {
        constexpr std::uint32_t requestDock = 0;
        xcb_connection_t* c = connection_->raw();
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
                continue;
            }
            auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
            if (message->type != connection_->atom("_NET_SYSTEM_TRAY_OPCODE") ||
                message->data.data32[1] != requestDock) {
                continue;
            }
            const xcb_window_t icon = message->data.data32[2];
            const auto x = static_cast<std::int16_t>(4 + 26 * icons_.size());
            xcb_reparent_window(c, icon, window_, x, 4);
            const std::uint32_t size[] = {22, 22};
            xcb_configure_window(c, icon, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
            xcb_map_window(c, icon);
            connection_->sync();
            icons_.push_back(icon);
        }
    }

    std::shared_ptr<X11Connection> connection_;
    xcb_window_t window_ = XCB_WINDOW_NONE;
    std::vector<xcb_window_t> icons_;
};

class X11ProgramWelcomeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        desktop = test::XvfbDesktop::start(whyNot);
        ASSERT_TRUE(desktop) << whyNot;
        server = X11Connection::open(desktop->display());
        ASSERT_TRUE(server);
        tray = std::make_unique<SystemTrayStandIn>(desktop->display());
        ASSERT_TRUE(tray->started());
        ::chmod(home.path().c_str(), 0700);
        // A user who has asked for the status icon: the welcome has not been
        // through, nothing else is stored.
        UserDefaults::suite(UserDefaults::standardDomainName, configHome() / "vorsett")
            ->set(AppSettings::Key::showMenuBarIcon, true);
    }

    void TearDown() override {
        // Ended as a session ends it; a program that does not quit is
        // killed, so no test leaves it behind.
        test::terminateAsASessionDoes(program, generousMilliseconds);
        tray.reset();
        server.reset();
        desktop.reset();
    }

    void startProgram() {
        stderrSoFar.clear();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove("QT_QPA_PLATFORM");
        environment.remove("WAYLAND_DISPLAY");
        environment.remove("VORSETT_REPLACING_INSTANCE");
        environment.insert("DISPLAY", QString::fromStdString(desktop->display()));
        // The log comes with a failure's message.
        environment.insert("VORSETT_LOG", "info");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        environment.insert("HOME", QString::fromStdString(home.path().string()));
        environment.insert("XDG_CONFIG_HOME", QString::fromStdString(configHome().string()));
        environment.insert("XDG_DATA_HOME",
                           QString::fromStdString((home.path() / "data").string()));
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VORSETT_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(generousMilliseconds));
    }

    std::string errorOutput() {
        // Without an event loop the process's output is read only while it is
        // waited for: what it has said so far is taken in first.
        for (int read = 0; read < 50 && program.waitForReadyRead(10); ++read) {
        }
        stderrSoFar += program.readAllStandardError().toStdString();
        return stderrSoFar;
    }

    fs::path configHome() const { return home.path() / "config"; }
    fs::path autostartEntry() const { return configHome() / "autostart" / "vorsett.desktop"; }

    fs::path settingsFile() const {
        return *UserDefaults::suite(UserDefaults::standardDomainName, configHome() / "vorsett")
                    ->filePath();
    }

    // What the settings file says under `key`: absent while nothing was
    // stored.
    std::optional<bool> storedFlag(std::string_view key) const {
        std::ifstream file(settingsFile());
        const nlohmann::json settings = nlohmann::json::parse(file, nullptr, false);
        const std::string name(key);
        if (!settings.is_object() || !settings.contains(name) || !settings[name].is_boolean()) {
            return std::nullopt;
        }
        return settings[name].get<bool>();
    }

    std::optional<bool> storedCompletedWelcome() const {
        return storedFlag(AppSettings::Key::completedWelcome);
    }

    std::optional<xcb_window_t> activeWindowOfTheProgram() {
        std::optional<xcb_window_t> active = server->activeWindow();
        if (active &&
            server->windowPID(*active) == static_cast<std::uint32_t>(program.processId())) {
            return active;
        }
        return std::nullopt;
    }

    // The welcome window once it is active and holds the keyboard: keys
    // typed before that would go elsewhere.
    std::optional<xcb_window_t> welcomeWithTheFocus() {
        std::optional<xcb_window_t> welcome;
        test::XvfbDesktop::waitFor([&] {
            welcome = activeWindowOfTheProgram();
            return welcome && test::holdsInputFocus(*server, *welcome);
        });
        return welcome && test::holdsInputFocus(*server, *welcome) ? welcome : std::nullopt;
    }

    // The program's status icon in the tray, once docked.
    std::optional<xcb_window_t> trayIcon() {
        const auto pid = static_cast<std::uint32_t>(program.processId());
        std::optional<xcb_window_t> icon;
        test::XvfbDesktop::waitFor([&] {
            for (xcb_window_t docked : tray->icons()) {
                if (server->windowPID(docked) == pid) {
                    icon = docked;
                }
            }
            return icon.has_value();
        });
        return icon;
    }

    bool type(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return desktop->run(command) == 0;
    }

    ::testing::AssertionResult quitsThroughItsTerminationSteps() {
        if (!program.waitForFinished(generousMilliseconds)) {
            return ::testing::AssertionFailure() << "it did not quit\n" << errorOutput();
        }
        if (program.exitStatus() != QProcess::NormalExit || program.exitCode() != 0) {
            return ::testing::AssertionFailure()
                   << "it ended with status " << program.exitCode() << "\n"
                   << errorOutput();
        }
        return ::testing::AssertionSuccess();
    }

    test::TemporaryFolder home;
    std::unique_ptr<test::XvfbDesktop> desktop;
    std::shared_ptr<X11Connection> server;
    std::unique_ptr<SystemTrayStandIn> tray;
    QProcess program;
    std::string stderrSoFar;
};

// Quitting is no answer to the welcome: whichever way the user quits while it
// is open, nothing is completed, no autostart entry is written, and the next
// start shows the welcome again.
TEST_F(X11ProgramWelcomeTest, QuittingFromTheWelcomeCompletesNothing) {
    // The status menu's last item quits.
    auto quitFromTheStatusMenu = [&]() -> ::testing::AssertionResult {
        std::optional<xcb_window_t> icon = trayIcon();
        if (!icon) {
            return ::testing::AssertionFailure() << "no icon was docked\n" << errorOutput();
        }
        if (!type({"mousemove", "--window", std::to_string(*icon), "11", "11", "click", "1"})) {
            return ::testing::AssertionFailure() << "xdotool could not click the icon";
        }
        const auto pid = static_cast<std::uint32_t>(program.processId());
        if (!test::XvfbDesktop::waitFor(
                [&] { return test::mappedOverlay(*server, pid).has_value(); })) {
            return ::testing::AssertionFailure() << "the status menu did not open\n"
                                                 << errorOutput();
        }
        if (!type({"key", "Up", "Return"})) {
            return ::testing::AssertionFailure() << "xdotool could not choose Quit";
        }
        return ::testing::AssertionSuccess();
    };
    auto signal = [&](int number) {
        return [&, number]() -> ::testing::AssertionResult {
            const auto pid = static_cast<pid_t>(program.processId());
            if (pid <= 0 || ::kill(pid, number) != 0) {
                return ::testing::AssertionFailure() << "no process to signal";
            }
            return ::testing::AssertionSuccess();
        };
    };
    const std::vector<std::pair<std::string, std::function<::testing::AssertionResult()>>> ways = {
        {"Quit in the status menu", quitFromTheStatusMenu},
        {"Ctrl+Q",
         [&] {
             return ::testing::AssertionResult(type({"key", "ctrl+q"}));
         }},
        {"Ctrl+C", signal(SIGINT)},
        {"a logout's TERM", signal(SIGTERM)},
    };
    for (const auto& [way, quit] : ways) {
        SCOPED_TRACE(way);
        startProgram();
        ASSERT_TRUE(welcomeWithTheFocus()) << "no welcome window\n" << errorOutput();
        ASSERT_TRUE(quit());
        ASSERT_TRUE(quitsThroughItsTerminationSteps());
        EXPECT_NE(storedCompletedWelcome(), true);
        EXPECT_FALSE(fs::exists(autostartEntry()));
    }
}

// Start at login switched off in the desktop's own session settings is the
// user's answer already: a new user (no settings, or a damaged file set
// aside) finds the welcome showing it off, and Done leaves the entry as the
// desktop wrote it.
TEST_F(X11ProgramWelcomeTest, DoneKeepsStartAtLoginThatTheDesktopSwitchedOff) {
    struct Case {
        const char* name;
        const char* switchedOff;
        bool damagedSettings;
    };
    for (const Case& c : {Case{"Hidden", "Hidden=true", false},
                          Case{"GNOME's switch", "X-GNOME-Autostart-enabled=false", false},
                          Case{"a damaged settings file", "Hidden=true", true}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(configHome());
        fs::create_directories(autostartEntry().parent_path());
        const std::string entry = std::string(
                                      "[Desktop Entry]\nType=Application\nName=Vorsett\n"
                                      "Exec=" VORSETT_PROGRAM "\n") +
                                  c.switchedOff + "\n";
        std::ofstream(autostartEntry()) << entry;
        if (c.damagedSettings) {
            fs::create_directories(settingsFile().parent_path());
            std::ofstream(settingsFile()) << "{\"launchAtLogin\": tru";
        }
        startProgram();
        ASSERT_TRUE(welcomeWithTheFocus()) << "no welcome window\n" << errorOutput();
        // The switch shows what is stored, and the desktop's choice is
        // stored before the welcome shows.
        EXPECT_EQ(storedFlag(AppSettings::Key::launchAtLogin), false) << errorOutput();

        // Nothing has the focus at first: Return is Done.
        ASSERT_TRUE(type({"key", "Return"}));
        ASSERT_TRUE(test::XvfbDesktop::waitFor([&] { return storedCompletedWelcome() == true; }))
            << "Done did not complete the welcome\n"
            << errorOutput();
        std::ifstream written(autostartEntry());
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), entry);
        EXPECT_EQ(storedFlag(AppSettings::Key::launchAtLogin), false);
        EXPECT_TRUE(test::terminateAsASessionDoes(program, generousMilliseconds));
    }
}

// Where start at login cannot be turned on (a file stands where the autostart
// folder would be), a logout's TERM still ends the program at once.
TEST_F(X11ProgramWelcomeTest, TerminationEndsTheProgramWhenStartAtLoginCannotBeTurnedOn) {
    fs::create_directories(configHome());
    std::ofstream(configHome() / "autostart") << "not a folder\n";
    startProgram();
    ASSERT_TRUE(welcomeWithTheFocus()) << "no welcome window\n" << errorOutput();
    program.terminate();
    EXPECT_TRUE(quitsThroughItsTerminationSteps());
}

// Where the window manager holds Alt+Tab, the program shows its welcome again
// once the shortcut has stayed out of reach for ten seconds. A user who went
// on from the welcome to the settings keeps the keyboard there: a key meant
// for the settings (Return) must not land in the welcome.
TEST_F(X11ProgramWelcomeTest, TheWelcomeShownAgainLeavesTheKeyboardWithTheSettings) {
    tray.reset();
    server.reset();
    desktop.reset();
    std::string whyNot;
    test::XvfbDesktop::Options options;
    options.windowManagerBindsAltTab = true;
    desktop = test::XvfbDesktop::start(whyNot, options);
    ASSERT_TRUE(desktop) << whyNot;
    server = X11Connection::open(desktop->display());
    ASSERT_TRUE(server);

    startProgram();
    const std::optional<xcb_window_t> welcome = welcomeWithTheFocus();
    ASSERT_TRUE(welcome) << "no welcome window\n" << errorOutput();
    ASSERT_TRUE(type({"key", "ctrl+comma"}));
    std::optional<xcb_window_t> settings;
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        settings = activeWindowOfTheProgram();
        return settings && *settings != *welcome && test::holdsInputFocus(*server, *settings);
    })) << "Ctrl+, did not open the settings\n"
        << errorOutput();

    // The shortcut has been out of reach since the start; the welcome comes
    // back ten seconds on, as a tick of the program's one-second poll.
    std::this_thread::sleep_for(std::chrono::seconds(13));
    errorOutput();
    EXPECT_EQ(activeWindowOfTheProgram(), settings) << errorOutput();
    EXPECT_TRUE(test::holdsInputFocus(*server, *settings));
    EXPECT_EQ(server->isViewable(*welcome), true) << "the welcome is still there, behind";
}

// Hiding the program's windows leaves its status icon in the tray, and the
// status menu opens from it.
TEST_F(X11ProgramWelcomeTest, HideLeavesTheStatusIconAndItsMenu) {
    startProgram();
    const std::optional<xcb_window_t> welcome = welcomeWithTheFocus();
    ASSERT_TRUE(welcome) << "no welcome window\n" << errorOutput();
    const std::optional<xcb_window_t> icon = trayIcon();
    ASSERT_TRUE(icon) << "no icon was docked\n" << errorOutput();
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] { return server->isViewable(*icon) == true; }));

    ASSERT_TRUE(type({"key", "ctrl+h"}));
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] { return server->isViewable(*welcome) != true; }))
        << "Ctrl+H left the welcome window shown\n"
        << errorOutput();

    // Clicked just after the hide, when the toolkit may not know yet that the
    // focus left the program with the welcome window (it closes every menu as
    // it finds out), the icon opens the menu.
    ASSERT_TRUE(type({"mousemove", "--window", std::to_string(*icon), "11", "11", "click", "1"}));
    const auto pid = static_cast<std::uint32_t>(program.processId());
    std::optional<xcb_window_t> menu;
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        menu = test::mappedOverlay(*server, pid);
        return menu.has_value();
    })) << "the status menu did not open\n"
        << errorOutput();
    EXPECT_EQ(server->isViewable(*icon), true) << "the status icon went with the windows";

    // The menu stays open for the user: its first entry, clicked, shows the
    // about window. Were the menu closed again, the click would reach the
    // desktop and nothing would open.
    const std::optional<Rect> frame = menu ? server->windowFrame(*menu) : std::nullopt;
    ASSERT_TRUE(frame) << errorOutput();
    ASSERT_TRUE(type({"mousemove", std::to_string(static_cast<int>(frame->origin.x) + 24),
                      std::to_string(static_cast<int>(frame->origin.y) + 12), "click", "1"}));
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        return test::clientTitled(*server, localizedString("menu_about")) != XCB_WINDOW_NONE;
    })) << "the menu's first entry did not open the about window\n"
        << errorOutput();
}

}  // namespace
}  // namespace vorsett
