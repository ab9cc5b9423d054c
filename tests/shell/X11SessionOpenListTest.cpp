// The built program's open list while the desktop changes under it, on a
// desktop as a user's session has it: a private Xvfb with openbox, a D-Bus
// session with the accessibility bus, the tests' GTK 3 and Qt applications and
// a dozen xterms. `vorsett` runs as a process of its own with its overlay on
// the bus, keys are typed by xdotool, and what is checked is what the user
// sees: the rows' texts, where the highlighted row is drawn, and the window a
// release brings to the front.

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

#include <xcb/xcb.h>
#include <QProcess>
#include <QProcessEnvironment>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Strings.h"
#include "platform/UserDefaults.h"
#include "platform/x11/X11Connection.h"
#include "settings/AppSettings.h"
#include "shell/ProgramDesktopProbes.h"
#include "support/X11WindowProbes.h"
#include "support/desktop/ChildProcess.h"
#include "support/desktop/DesktopSession.h"

#ifndef VORSETT_PROGRAM
#error "the tests need the path of the built program"
#endif

namespace vorsett {
namespace {

using Toolkit = test::FixtureApplication::Toolkit;
using Row = test::AccessibleTree::Element;

// The bounds on the waits only keep a hung program from hanging the tests.
constexpr int generousMilliseconds = 60000;

class X11SessionOpenListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        test::DesktopSession::Options options;
        options.xterms = 12;
        session = test::DesktopSession::start(options, whyNot);
        ASSERT_TRUE(session) << whyNot;
        server = X11Connection::open(session->display());
        ASSERT_TRUE(server);
        for (Toolkit toolkit : {Toolkit::gtk, Toolkit::qt}) {
            ASSERT_TRUE(session->startApplication(toolkit, 0, 0, whyNot)) << whyNot;
        }
        // Used last: terminal 2, then terminal 1; so the overlay opens with
        // terminal 2 highlighted, on the second row.
        for (const char* title : {"terminal 2", "terminal 1"}) {
            ASSERT_TRUE(session->desktop().activate(windowTitled(title))) << title;
        }
        // The pointer waits in a corner, off the overlay: a row under it would
        // be highlighted by the pointer rather than by the keys.
        ASSERT_TRUE(type({"mousemove", "0", "0"}));
        UserDefaults::suite(UserDefaults::standardDomainName,
                            session->home() / "config" / "vorsett")
            ->set(AppSettings::Key::completedWelcome, true);

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY"}) {
            environment.remove(name);
        }
        environment.insert("VORSETT_LOG", "info");
        // The overlay's rows are read on the bus.
        environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        for (const auto& [name, value] : session->programEnvironment()) {
            environment.insert(QString::fromStdString(name), QString::fromStdString(value));
        }
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(VORSETT_PROGRAM), {});
        ASSERT_TRUE(program.waitForStarted(generousMilliseconds));
        ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
            return program.state() != QProcess::Running ||
                   test::altTabIsHeldByAnotherClient(*server);
        }));
        ASSERT_EQ(program.state(), QProcess::Running) << errorOutput();
    }

    void TearDown() override {
        if (test::terminateAsASessionDoes(program, generousMilliseconds)) {
            EXPECT_EQ(program.exitCode(), 0) << errorOutput();
        }
        server.reset();
        session.reset();
    }

    std::string errorOutput() {
        for (int read = 0; read < 50 && program.waitForReadyRead(10); ++read) {
        }
        stderrSoFar += program.readAllStandardError().toStdString();
        return stderrSoFar;
    }

    bool type(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return session->desktop().run(command) == 0;
    }

    xcb_window_t windowTitled(const std::string& title) {
        return test::clientTitled(*server, title);
    }

    std::optional<xcb_window_t> mappedOverlay() {
        return test::mappedOverlay(*server, static_cast<std::uint32_t>(program.processId()));
    }

    // The overlay's rows as the bus shows them, in list order.
    std::vector<Row> rows() {
        return session->bus()->accessibleElements(static_cast<pid_t>(program.processId()),
                                                  ATSPI_ROLE_TABLE_ROW);
    }
    std::optional<Row> selectedRow() {
        for (const Row& row : rows()) {
            if (row.has(ATSPI_STATE_SELECTED)) {
                return row;
            }
        }
        return std::nullopt;
    }
    std::string rowNames() {
        std::string names;
        for (const Row& row : rows()) {
            names += "[" + row.name + (row.has(ATSPI_STATE_SELECTED) ? " (selected)" : "") + "] ";
        }
        return names;
    }

    // Holds Alt+Tab until the overlay lists every window with terminal 2 on
    // the selected row.
    ::testing::AssertionResult holdAltTabUntilTheListIsShown() {
        if (!type({"keydown", "alt", "key", "Tab"})) {
            return ::testing::AssertionFailure() << "xdotool could not type Alt+Tab";
        }
        const bool shown = test::XvfbDesktop::waitFor([&] {
            const std::optional<Row> selected = selectedRow();
            return mappedOverlay() && rows().size() >= 16 && selected &&
                   selected->name.find("terminal 2,") != std::string::npos;
        });
        if (!shown) {
            return ::testing::AssertionFailure() << "rows: " << rowNames() << "\n" << errorOutput();
        }
        return ::testing::AssertionSuccess();
    }

    // The colour the overlay shows at a point of the screen, when the point
    // lies on it.
    std::optional<std::uint32_t> overlayPixelAt(std::int32_t x, std::int32_t y) {
        const std::optional<xcb_window_t> overlay = mappedOverlay();
        const std::optional<Rect> frame = overlay ? server->windowFrame(*overlay) : std::nullopt;
        if (!frame || x < frame->minX() || y < frame->minY() || x >= frame->maxX() ||
            y >= frame->maxY()) {
            return std::nullopt;
        }
        test::X11Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(
                server->raw(),
                xcb_get_image(server->raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, *overlay,
                              static_cast<std::int16_t>(x - frame->minX()),
                              static_cast<std::int16_t>(y - frame->minY()), 1, 1, ~0u),
                nullptr),
            &std::free);
        if (!image || xcb_get_image_data_length(image.get()) < 4) {
            return std::nullopt;
        }
        const std::uint8_t* data = xcb_get_image_data(image.get());
        return std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16;
    }
    // A point of a row that only the highlight paints: above its text, across
    // from its icon.
    std::optional<std::uint32_t> highlightPointOf(const Row& row) {
        return overlayPixelAt(row.x + row.width / 2, row.y + 4);
    }

    std::unique_ptr<test::DesktopSession> session;
    std::shared_ptr<X11Connection> server;
    QProcess program;
    std::string stderrSoFar;
};

// The highlighted window is minimised while the overlay is open: its row moves
// to the end of the list, marked minimised, and the highlight goes with it.
// The list scrolls to it, so the row a release chooses is the row the user
// sees highlighted; the release brings that window back.
TEST_F(X11SessionOpenListTest, TheHighlightedRowStaysInSightWhenItsWindowIsMinimised) {
    ASSERT_TRUE(holdAltTabUntilTheListIsShown());
    const std::vector<Row> before = rows();
    const std::optional<Row> selected = selectedRow();
    ASSERT_TRUE(selected);
    const std::optional<std::uint32_t> highlight = highlightPointOf(*selected);
    ASSERT_TRUE(highlight) << "the selected row is not on the overlay";
    ASSERT_NE(highlightPointOf(before.front()), highlight)
        << "the first row, not highlighted, looks the same";

    const xcb_window_t minimised = windowTitled("terminal 2");
    ASSERT_TRUE(type({"windowminimize", std::to_string(minimised)}));
    ASSERT_TRUE(test::XvfbDesktop::waitFor([&] {
        const std::vector<Row> now = rows();
        return !now.empty() && now.back().has(ATSPI_STATE_SELECTED) &&
               now.back().name.find("terminal 2,") != std::string::npos &&
               now.back().name.find(localizedString("window_state_minimized")) != std::string::npos;
    })) << rowNames();
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] {
        const std::optional<Row> row = selectedRow();
        return row && highlightPointOf(*row) == highlight;
    })) << "the highlighted row is out of sight: "
        << rowNames();

    ASSERT_TRUE(mappedOverlay()) << "the overlay closed";
    ASSERT_TRUE(type({"keyup", "alt"}));
    EXPECT_TRUE(test::XvfbDesktop::waitFor([&] { return server->activeWindow() == minimised; }))
        << errorOutput();
}

// A window in the background is sent to another desktop while the overlay is
// open: its row says so at once, without the overlay being opened again.
TEST_F(X11SessionOpenListTest, ARowSaysItsWindowWentToAnotherDesktopWhileTheOverlayIsOpen) {
    ASSERT_TRUE(holdAltTabUntilTheListIsShown());
    const auto rowOf = [&](const std::string& title) -> std::optional<Row> {
        for (const Row& row : rows()) {
            if (row.name.find(title + ",") != std::string::npos) {
                return row;
            }
        }
        return std::nullopt;
    };
    const std::string elsewhere = localizedString("window_state_other_space");
    const std::optional<Row> row = rowOf("terminal 5");
    ASSERT_TRUE(row) << rowNames();
    ASSERT_EQ(row->name.find(elsewhere), std::string::npos) << row->name;

    ASSERT_TRUE(type({"set_desktop_for_window", std::to_string(windowTitled("terminal 5")), "1"}));
    // Without a word of the move the program reads the windows again only a
    // minute after it last did, which is what the bound tells apart, with room
    // to spare for a loaded machine.
    EXPECT_TRUE(test::ChildProcess::waitFor(
        [&] {
            const std::optional<Row> now = rowOf("terminal 5");
            return now && now->name.find(elsewhere) != std::string::npos;
        },
        std::chrono::seconds(30)))
        << rowNames();
    EXPECT_TRUE(mappedOverlay()) << "the overlay closed";
    // Escape while Alt is still down: letting go of it first would switch.
    ASSERT_TRUE(type({"key", "Escape", "keyup", "alt"}));
}

}  // namespace
}  // namespace vorsett
