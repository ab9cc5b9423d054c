#include "overlay/views/ui/SwitcherContentPointerEvents.h"

#include <QCursor>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>
#include <QWidget>

#include "overlay/views/ui/OverlayChromeView.h"
#include "platform/Confinement.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

// One notch of a wheel without precise deltas is one line.
constexpr double angleUnitsPerLine = 120;

// Qt's screen coordinates grow downward; drags and the activation origin are
// measured with y upward.
Point screenPointYUp(const QPointF& global) {
    return Point{global.x(), -global.y()};
}

Qt::CursorShape cursorShape(const PointerCursor& cursor) {
    switch (cursor.shape) {
        case PointerCursor::Shape::arrow:
            return Qt::ArrowCursor;
        case PointerCursor::Shape::columnResize:
            return Qt::SplitHCursor;
        case PointerCursor::Shape::frameResize:
            break;
    }
    switch (cursor.position) {
        case FrameResizePosition::top:
        case FrameResizePosition::bottom:
            return Qt::SizeVerCursor;
        case FrameResizePosition::left:
        case FrameResizePosition::right:
            return Qt::SizeHorCursor;
        case FrameResizePosition::topLeft:
        case FrameResizePosition::bottomRight:
            return Qt::SizeFDiagCursor;
        case FrameResizePosition::topRight:
        case FrameResizePosition::bottomLeft:
            return Qt::SizeBDiagCursor;
    }
    return Qt::ArrowCursor;
}

ScrollWheelDelta wheelDelta(const QWheelEvent& event) {
    // Trackpads report pixel deltas; a wheel reports only angles.
    if (!event.pixelDelta().isNull()) {
        return ScrollWheelDelta{true, static_cast<double>(event.pixelDelta().y())};
    }
    return ScrollWheelDelta{false, event.angleDelta().y() / angleUnitsPerLine};
}

}  // namespace

SwitcherContentPointerEvents::SwitcherContentPointerEvents(QWidget* view,
                                                           SwitcherContentViewHost& host)
    : view_(view), host_(host), input_(*this, currentPointerLocation()) {
    view_->setMouseTracking(true);
}

Point SwitcherContentPointerEvents::currentPointerLocation() {
    return screenPointYUp(QPointF(QCursor::pos()));
}

Point SwitcherContentPointerEvents::screenLocation(const QPointF& global) {
    return screenPointYUp(global);
}

void SwitcherContentPointerEvents::setPointerActivation(
    const OverlayPointerActivation& activation) {
    VORSETT_ASSERT_MAIN_QUEUE();
    input_.setPointerActivation(activation);
}

void SwitcherContentPointerEvents::reanchorPointerActivation() {
    VORSETT_ASSERT_MAIN_QUEUE();
    input_.reanchorPointerActivation(currentPointerLocation());
}

bool SwitcherContentPointerEvents::handle(QEvent* event) {
    VORSETT_ASSERT_MAIN_QUEUE();
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) {
                return false;
            }
            const int clickCount = event->type() == QEvent::MouseButtonDblClick ? 2 : 1;
            return input_.mouseDown(fromQt(mouse->position()),
                                    screenPointYUp(mouse->globalPosition()), clickCount);
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->buttons().testFlag(Qt::LeftButton)) {
                return input_.mouseDragged(screenPointYUp(mouse->globalPosition()));
            }
            input_.mouseMoved(fromQt(mouse->position()), screenPointYUp(mouse->globalPosition()));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) {
                return false;
            }
            return input_.mouseUp(fromQt(mouse->position()));
        }
        case QEvent::Wheel: {
            auto* wheel = static_cast<QWheelEvent*>(event);
            return input_.scrollWheel(fromQt(wheel->position()),
                                      screenPointYUp(wheel->globalPosition()), wheelDelta(*wheel));
        }
        case QEvent::Enter: {
            // Qt has no cursor-update event: the pointer entering the view is
            // where the cursor must first match its zone.
            auto* enter = static_cast<QEnterEvent*>(event);
            input_.cursorUpdate(fromQt(enter->position()));
            return false;
        }
        case QEvent::Leave:
            input_.mouseExited();
            return false;
        case QEvent::ToolTip: {
            auto* help = static_cast<QHelpEvent*>(event);
            const std::string text =
                statusToolTipText(host_.hostStatusToolTips(), fromQt(QPointF(help->pos())));
            if (text.empty()) {
                QToolTip::hideText();
                event->ignore();
            } else {
                QToolTip::showText(help->globalPos(), QString::fromStdString(text), view_);
            }
            return true;
        }
        default:
            return false;
    }
}

SwitcherContentPointerZones SwitcherContentPointerEvents::pointerZones() const {
    std::vector<Rect> controls;
    if (OverlayChromeView* chrome = host_.hostChromeView()) {
        // The chrome reports its controls in its own coordinates; it lies over
        // the list view, usually at its origin.
        const QPoint offset = chrome->pos();
        for (const Rect& frame : chrome->interactiveControlFrames()) {
            controls.push_back(Rect{frame.minX() + offset.x(), frame.minY() + offset.y(),
                                    frame.width(), frame.height()});
        }
    }
    Rect railFrame;
    if (QWidget* rail = host_.hostRailView()) {
        railFrame = fromQt(QRectF(rail->geometry()));
    }
    return SwitcherContentPointerZones::make(host_.hostViewModel(), fromQt(QRectF(view_->rect())),
                                             std::move(controls), railFrame,
                                             host_.hostVisibleRows());
}

const SwitcherContentInputCallbacks& SwitcherContentPointerEvents::pointerCallbacks() const {
    return host_.hostCallbacks();
}

void SwitcherContentPointerEvents::setPointerCursor(const PointerCursor& cursor) {
    // Set, not pushed: the view's cursor is whatever its zone asks for now.
    view_->setCursor(cursorShape(cursor));
}

}  // namespace vorsett
