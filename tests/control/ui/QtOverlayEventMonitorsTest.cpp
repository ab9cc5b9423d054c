#include "control/ui/QtOverlayEventMonitors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include "platform/Installed.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtTestApplication.h"
#include "support/PaintCounter.h"

namespace vorsett {
namespace {

using test::settle;

class QtOverlayEventMonitorsTest : public testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        onMain([&] { monitors_ = std::make_unique<QtOverlayEventMonitors>(); });
        firstOwner_ = std::make_unique<QWidget>();
        secondOwner_ = std::make_unique<QWidget>();
        first().resize(200, 150);
        first().move(0, 0);
        second().resize(200, 150);
        second().move(300, 0);
    }
    void TearDown() override {
        onMain([&] { monitors_.reset(); });
    }

    void onMain(const std::function<void()>& work) {
        runtime_->mainQueue()->async(work);
        runtime_->runUntilIdle();
    }

    // A click, press and release: a press left without its release keeps the
    // widget's implicit mouse grab, which later tests in the same process
    // would inherit.
    void press(QWidget& widget) {
        QWindow* window = widget.windowHandle();
        ASSERT_NE(window, nullptr);
        QMouseEvent down(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window, &down);
        QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QGuiApplication::sendEvent(window, &up);
    }

    void activate(QWidget& widget) {
        widget.show();
        widget.activateWindow();
        settle();
        runtime_->runUntilIdle();
    }

    std::shared_ptr<VirtualRuntime> runtime_ = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installRuntime_{runtime_};
    std::unique_ptr<QtOverlayEventMonitors> monitors_;
    // Made once the application object exists.
    std::unique_ptr<QWidget> firstOwner_;
    std::unique_ptr<QWidget> secondOwner_;
    QWidget& first() { return *firstOwner_; }
    QWidget& second() { return *secondOwner_; }
};

TEST_F(QtOverlayEventMonitorsTest, LocalClicksNameTheirWindowOnTheNextTurn) {
    activate(first());
    activate(second());
    std::vector<std::int64_t> clicks;
    OverlayEventMonitors::Token token = 0;
    onMain([&] {
        token = monitors_->addLocalMouseDownMonitor(
            [&](std::int64_t window) { clicks.push_back(window); });
    });
    press(first());
    EXPECT_TRUE(clicks.empty()) << "handlers run on a later turn of the main queue";
    runtime_->runUntilIdle();
    press(second());
    runtime_->runUntilIdle();
    EXPECT_EQ(clicks, (std::vector<std::int64_t>{static_cast<std::int64_t>(first().winId()),
                                                 static_cast<std::int64_t>(second().winId())}));

    // A handler that removes another monitor (as ending the session removes
    // them all) keeps that one from hearing the same click.
    onMain([&] { monitors_->remove(token); });
    std::vector<std::string> heard;
    OverlayEventMonitors::Token later = 0;
    onMain([&] {
        monitors_->addLocalMouseDownMonitor([&](std::int64_t) {
            heard.push_back("first");
            monitors_->remove(later);
        });
        later =
            monitors_->addLocalMouseDownMonitor([&](std::int64_t) { heard.push_back("later"); });
    });
    press(first());
    runtime_->runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"first"}));
    EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(QtOverlayEventMonitorsTest, KeyStatusChangesAndLosingTheApplicationAreReported) {
    activate(first());
    int resigned = 0;
    int became = 0;
    int elsewhere = 0;
    onMain([&] {
        monitors_->addResignKeyObserver([&] { ++resigned; });
        monitors_->addBecomeKeyObserver([&] { ++became; });
        monitors_->addGlobalMouseDownMonitor([&] { ++elsewhere; });
        EXPECT_EQ(monitors_->keyWindowNumber(), static_cast<std::int64_t>(first().winId()));
    });
    activate(second());
    EXPECT_EQ(resigned, 1);
    EXPECT_EQ(became, 1) << "the window that took the focus became key";
    EXPECT_EQ(elsewhere, 0) << "a window of this application took the focus";

    // A click into another application deactivates this one. The offscreen
    // platform never does, so its signal is raised here as the window system
    // would have Qt raise it.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    runtime_->runUntilIdle();
    EXPECT_EQ(elsewhere, 1);
    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    runtime_->runUntilIdle();
    EXPECT_EQ(elsewhere, 1) << "becoming active again is no click elsewhere";
    onMain([&] {
        EXPECT_EQ(monitors_->keyWindowNumber(), static_cast<std::int64_t>(second().winId()));
    });
}

TEST_F(QtOverlayEventMonitorsTest, PointerMovesElsewhereAreFoundByPolling) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->geometry();
    // Away from the test's windows.
    const QPoint start(area.right() - 40, area.bottom() - 40);
    QCursor::setPos(start);
    int moves = 0;
    OverlayEventMonitors::Token token = 0;
    onMain([&] { token = monitors_->addGlobalPointerMoveMonitor([&] { ++moves; }); });
    runtime_->advance(QtOverlayEventMonitors::pointerPollInterval * 3);
    EXPECT_EQ(moves, 0) << "a resting pointer is no movement";

    QCursor::setPos(start - QPoint(10, 10));
    runtime_->advance(QtOverlayEventMonitors::pointerPollInterval * 2);
    EXPECT_EQ(moves, 1);
    onMain([&] {
        std::optional<Point> pointer = monitors_->pointerLocation();
        ASSERT_TRUE(pointer.has_value());
        // y upward from the bottom of the primary screen.
        EXPECT_DOUBLE_EQ(pointer->x, start.x() - 10 - area.x());
        EXPECT_DOUBLE_EQ(pointer->y, area.bottom() + 1 - (start.y() - 10));
    });

    onMain([&] { monitors_->remove(token); });
    QCursor::setPos(start);
    runtime_->advance(QtOverlayEventMonitors::pointerPollInterval * 3);
    EXPECT_EQ(moves, 1);
}

}  // namespace
}  // namespace vorsett
