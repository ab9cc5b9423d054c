#include <gtest/gtest.h>

#include <QApplication>
#include <QRect>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "control/ui/SwitcherPanel.h"
#include "platform/x11/X11Connection.h"
#include "support/X11WindowProbes.h"
#include "support/XcbApplication.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::isInClientList;
using test::isOverrideRedirect;
using test::topmostViewableTopLevel;
using test::XcbApplication;
using test::XvfbDesktop;

// A panel hidden and shown again at once, or whose window flags change
// while it is shown (which hides the window and maps it again), is still an
// unmanaged window above everything: the window manager never gets to
// manage it in between.
TEST(X11SwitcherPanelRemapTest, StaysUnmanagedOnTopWhenShownAgainAtOnce) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    ASSERT_TRUE(connection);
    ASSERT_NE(desktop->startXterm("remap-test-xterm"), 0u);

    auto application = std::make_unique<XcbApplication>(desktop->display());
    {
        SwitcherPanel panel(Size{320, 200},
                            SwitcherPanel::StyleMask{SwitcherPanel::StyleMask::nonactivatingPanel});
        panel.setFrame(Rect{100, 100, 320, 200}, false);
        const auto floats = [&] {
            QApplication::processEvents();
            const auto id = static_cast<xcb_window_t>(panel.winId());
            return connection->isViewable(id).value_or(false) &&
                   topmostViewableTopLevel(*connection) == id &&
                   isOverrideRedirect(*connection, id) && !isInClientList(*connection, id);
        };
        panel.orderFrontRegardless();
        ASSERT_TRUE(XvfbDesktop::waitFor(floats));

        for (int round = 0; round < 3; ++round) {
            panel.orderOut();
            panel.orderFrontRegardless();
            EXPECT_TRUE(XvfbDesktop::waitFor(floats)) << "round " << round;
            panel.setIgnoresMouseEvents(round % 2 == 0);
            EXPECT_TRUE(XvfbDesktop::waitFor(floats)) << "flags changed, round " << round;
        }
    }
    application.reset();
}

// Where each top-level window lay when it was last mapped, as another client
// of the server sees it: the geometry of its creation or of its last
// configure before the map.
class MapWatcher {
  public:
    explicit MapWatcher(X11Connection& server) : server_(server) {
        const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(server_.raw(), server_.root(), XCB_CW_EVENT_MASK, &mask);
        sync();
    }

    std::optional<QRect> frameWhenMapped(xcb_window_t window) {
        sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(server_.raw())) {
            switch (event->response_type & 0x7f) {
                case XCB_CONFIGURE_NOTIFY: {
                    auto* configure = reinterpret_cast<xcb_configure_notify_event_t*>(event);
                    if (configure->window == window) {
                        current_ =
                            QRect(configure->x, configure->y, configure->width, configure->height);
                    }
                    break;
                }
                case XCB_MAP_NOTIFY:
                    if (reinterpret_cast<xcb_map_notify_event_t*>(event)->window == window) {
                        mapped_ = current_;
                    }
                    break;
                default:
                    break;
            }
            std::free(event);
        }
        return mapped_;
    }

  private:
    void sync() {
        std::free(
            xcb_get_input_focus_reply(server_.raw(), xcb_get_input_focus(server_.raw()), nullptr));
    }

    X11Connection& server_;
    std::optional<QRect> current_;
    std::optional<QRect> mapped_;
};

// A panel moved and resized while hidden (the next opening on a display of
// another size) is mapped where it is going to show, never first where it
// showed last.
TEST(X11SwitcherPanelRemapTest, IsMappedAtTheFrameItWasGivenWhileHidden) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    ASSERT_TRUE(connection);
    std::shared_ptr<X11Connection> watching = X11Connection::open(desktop->display());
    ASSERT_TRUE(watching);

    auto application = std::make_unique<XcbApplication>(desktop->display());
    {
        SwitcherPanel panel(Size{320, 200},
                            SwitcherPanel::StyleMask{SwitcherPanel::StyleMask::nonactivatingPanel});
        panel.setFrame(Rect{100, 100, 320, 200}, false);
        const auto id = static_cast<xcb_window_t>(panel.winId());
        const auto viewable = [&] {
            QApplication::processEvents();
            return connection->isViewable(id).value_or(false);
        };
        panel.orderFrontRegardless();
        ASSERT_TRUE(XvfbDesktop::waitFor(viewable));
        const QRect first = panel.geometry();
        panel.orderOut();
        ASSERT_TRUE(XvfbDesktop::waitFor([&] { return !viewable(); }));

        MapWatcher watcher(*watching);
        panel.setFrame(Rect{300, 150, 480, 260}, false);
        panel.orderFrontRegardless();
        ASSERT_TRUE(XvfbDesktop::waitFor(viewable));
        const QRect second = panel.geometry();
        ASSERT_NE(second, first);
        EXPECT_EQ(watcher.frameWhenMapped(id), std::optional<QRect>(second));
    }
    application.reset();
}

}  // namespace
}  // namespace vorsett
