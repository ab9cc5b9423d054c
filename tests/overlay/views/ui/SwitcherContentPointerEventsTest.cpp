#include "overlay/views/ui/SwitcherContentPointerEvents.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <string>
#include <vector>

#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/views/FakeTextMeasurer.h"
#include "overlay/views/ui/SwitcherContentInputTestHost.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "support/ContentViewSamples.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

class SwitcherContentPointerEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        OverlaySymbolImages::purge();
        OverlayThemeCache::purge();
        onMain([&] {
            view_ = std::make_unique<SwitcherContentInputTestHost>();
            view_->hoverDidChange = [this](std::optional<std::int64_t> row) {
                events_.push_back("hover " + (row ? std::to_string(*row) : std::string("nil")));
            };
            view_->windowDidClick = [this](std::int64_t row) {
                events_.push_back("click " + std::to_string(row));
            };
            view_->scrollDidMove = [this](double delta) {
                events_.push_back("scroll " + std::to_string(delta));
            };
            view_->overlayDragDidBegin = [this](OverlayDrag::Kind) { events_.push_back("begin"); };
            view_->overlayDragDidChange = [this](Size t) {
                events_.push_back("change " + std::to_string(static_cast<int>(t.width)) + "," +
                                  std::to_string(static_cast<int>(t.height)));
            };
            view_->overlayDragDidEnd = [this] { events_.push_back("end"); };
            view_->overlayDoubleClickDidRequest = [this](OverlayDrag::Kind) {
                events_.push_back("double");
            };
            view_->apply(model());
        });
    }
    void TearDown() override {
        onMain([&] { view_.reset(); });
        OverlaySymbolImages::purge();
    }

    void onMain(const std::function<void()>& work) {
        runtime_->mainQueue()->async(work);
        runtime_->runUntilIdle();
    }

    static SwitcherContentViewModel model() { return sampleWindowsModel(5, 5, true); }


    // Sends `event` to the view; answers whether the view kept it (an event
    // handed on to QWidget is ignored there, so that the parent gets it).
    bool send(QEvent& event) {
        onMain([&] { view_->event(&event); });
        return event.isAccepted();
    }
    bool mouse(QEvent::Type type, QPointF local, Qt::MouseButtons buttons = Qt::LeftButton,
               QPointF global = {}) {
        if (global.isNull()) {
            global = local + QPointF(1000, 500);
        }
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, local, global, button, buttons, Qt::NoModifier);
        return send(event);
    }
    bool wheel(QPointF local, QPoint pixels, QPoint angle) {
        QWheelEvent event(local, local + QPointF(1000, 500), pixels, angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        return send(event);
    }
    // In the preview column, away from the divider, the header and the rows.
    static constexpr QPointF emptySpace{600, 200};

    QPointF rowCentre(std::size_t index) const {
        const Rect row = view_->visibleRows()[index].rect;
        return QPointF(100, row.midY());
    }

    std::shared_ptr<VirtualRuntime> runtime_ = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installRuntime_{runtime_};
    ScopedFakeTextMeasurer measurer_;
    ScopedInstall<SymbolImageSource> symbols_{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> system_{std::make_shared<StandardSystemAppearance>()};
    std::unique_ptr<SwitcherContentInputTestHost> view_;
    std::vector<std::string> events_;
};

TEST_F(SwitcherContentPointerEventsTest, ClickAndDoubleClickOnARow) {
    EXPECT_TRUE(mouse(QEvent::MouseButtonPress, rowCentre(2)));
    EXPECT_FALSE(mouse(QEvent::MouseButtonRelease, rowCentre(2), Qt::NoButton))
        << "no drag to end: the release goes on to QWidget";
    EXPECT_TRUE(mouse(QEvent::MouseButtonDblClick, rowCentre(2)));
    EXPECT_EQ(events_, (std::vector<std::string>{"click 2", "click 2"}));

    events_.clear();
    EXPECT_TRUE(mouse(QEvent::MouseButtonDblClick, emptySpace));
    EXPECT_EQ(events_, (std::vector<std::string>{"double"})) << "empty space: the move zone";

    QMouseEvent right(QEvent::MouseButtonPress, rowCentre(1), QPointF(), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    send(right);
    EXPECT_EQ(events_.size(), 1u) << "only the primary button clicks";
}

TEST_F(SwitcherContentPointerEventsTest, DragTranslationIsMeasuredWithYUpward) {
    const QPointF start = emptySpace;
    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, QPointF(500, 500));
    mouse(QEvent::MouseMove, start, Qt::LeftButton, QPointF(501, 501));
    mouse(QEvent::MouseMove, start, Qt::LeftButton, QPointF(510, 520));
    EXPECT_TRUE(mouse(QEvent::MouseButtonRelease, start, Qt::NoButton, QPointF(510, 520)));
    EXPECT_EQ(events_, (std::vector<std::string>{"begin", "change 10,-20", "end"}))
        << "moving the pointer down the screen is a negative height";
}

TEST_F(SwitcherContentPointerEventsTest, WheelDeltas) {
    onMain([&] { view_->pointer().reanchorPointerActivation(); });
    const QPointF here = QPointF(QCursor::pos());
    QWheelEvent line(rowCentre(1), here, QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    EXPECT_TRUE(send(line));
    QWheelEvent pixels(rowCentre(1), here, QPoint(0, 3), QPoint(0, 24), Qt::NoButton,
                       Qt::NoModifier, Qt::NoScrollPhase, false);
    EXPECT_TRUE(send(pixels));
    EXPECT_EQ(events_, (std::vector<std::string>{"scroll " + std::to_string(10.0),
                                                 "scroll " + std::to_string(-3.0)}))
        << "a notch is a line of 10 pt; pixel deltas are taken as they are";

    events_.clear();
    EXPECT_TRUE(wheel(rowCentre(1), QPoint(), QPoint(0, 0))) << "zero delta: swallowed";
    EXPECT_FALSE(wheel(QPointF(100, 30), QPoint(), QPoint(0, -120))) << "outside the list";
    EXPECT_TRUE(events_.empty());
}

TEST_F(SwitcherContentPointerEventsTest, HoverWaitsForThePointerToTravel) {
    onMain([&] { view_->pointer().reanchorPointerActivation(); });
    const QPointF here = QPointF(QCursor::pos());
    mouse(QEvent::MouseMove, rowCentre(3), Qt::NoButton, here);
    EXPECT_TRUE(events_.empty()) << "the pointer rests where the overlay opened";
    mouse(QEvent::MouseMove, rowCentre(3), Qt::NoButton, here + QPointF(0, 5));
    ASSERT_EQ(events_, (std::vector<std::string>{"hover 3"}));

    SwitcherContentViewModel hovered = model();
    hovered.hoveredIndex = 3;
    onMain([&] { view_->apply(hovered); });
    QEvent leave(QEvent::Leave);
    send(leave);
    EXPECT_EQ(events_.back(), "hover nil");
}

TEST_F(SwitcherContentPointerEventsTest, CursorFollowsTheZone) {
    mouse(QEvent::MouseMove, QPointF(2, 2), Qt::NoButton);
    EXPECT_EQ(view_->cursor().shape(), Qt::SizeFDiagCursor);
    mouse(QEvent::MouseMove, QPointF(424, 100), Qt::NoButton);
    EXPECT_EQ(view_->cursor().shape(), Qt::SplitHCursor);
    mouse(QEvent::MouseMove, QPointF(300, 2), Qt::NoButton);
    EXPECT_EQ(view_->cursor().shape(), Qt::SizeVerCursor);
    mouse(QEvent::MouseMove, rowCentre(0), Qt::NoButton);
    EXPECT_EQ(view_->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(SwitcherContentPointerEventsTest, ToolTipsOfTheStateSymbols) {
    view_->toolTips = {StatusToolTip{Rect{300, 70, 40, 20}, "Minimized"}};
    QHelpEvent over(QEvent::ToolTip, QPoint(310, 75), QPoint(1310, 575));
    EXPECT_TRUE(send(over));
    EXPECT_EQ(QToolTip::text(), "Minimized");
    QHelpEvent elsewhere(QEvent::ToolTip, QPoint(200, 75), QPoint(1200, 575));
    EXPECT_FALSE(send(elsewhere)) << "no tip there";
}

}  // namespace
}  // namespace vorsett
