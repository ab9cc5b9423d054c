#include "windows/ui/KeyboardFocus.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <vector>

#include "overlay/theme/ui/MistFocusRing.h"
#include "overlay/theme/ui/MistHoverButton.h"
#include "overlay/theme/ui/MistSwitch.h"
#include "windows/ui/PaneSegmentButton.h"
#include "windows/ui/ShortcutRecorderControl.h"

namespace vorsett {

namespace {

// The ring's room around the control: two whole pixels of ring along the
// control's edge, and one beyond for its antialiased corners.
constexpr int ringRoom = 3;

// Controls that draw a ring of their own when they have the focus.
bool drawsOwnFocusRing(const QWidget& control) {
    return dynamic_cast<const MistHoverButton*>(&control) != nullptr ||
           dynamic_cast<const MistSwitch*>(&control) != nullptr ||
           dynamic_cast<const PaneSegmentButton*>(&control) != nullptr;
}

bool isReturn(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() & ~Qt::KeypadModifier) == 0;
}

// A ring drawn over the window around the focused control. It lies outside
// the control, over the space beside it, so it is a child of the window
// rather than of the control's row, which would cut off the part beyond its
// own edge; it is cut only where a scrolled view hides the control too.
class FocusRing : public QWidget {
  public:
    explicit FocusRing(QWidget& window) : QWidget(&window) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

    void follow(QWidget* control) {
        for (const QPointer<QWidget>& watched : watched_) {
            if (watched) {
                watched->removeEventFilter(this);
            }
        }
        watched_.clear();
        control_ = control;
        if (control != nullptr) {
            // The control moves when it, or anything holding it, moves: a
            // scrolled body, a rebuilt row.
            for (QWidget* up = control; up != nullptr && up != parentWidget();
                 up = up->parentWidget()) {
                up->installEventFilter(this);
                watched_.emplace_back(up);
            }
        }
        place();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::ParentChange:
                place();
                break;
            default:
                break;
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        if (!control_) {
            return;
        }
        QPainter painter(this);
        drawMistFocusRing(
            painter, *control_,
            QRectF(rect()).adjusted(ringRoom - 1, ringRoom - 1, 1 - ringRoom, 1 - ringRoom), 4);
    }

  private:
    void place() {
        QWidget* window = parentWidget();
        if (!control_ || !control_->isVisibleTo(window) || control_->window() != window) {
            hide();
            return;
        }
        const QRect around = QRect(control_->mapTo(window, QPoint(0, 0)), control_->size())
                                 .adjusted(-ringRoom, -ringRoom, ringRoom, ringRoom);
        // Where a scrolled view shows only part of the control, the ring is
        // shown only there too.
        QRect shown = around;
        for (QWidget* up = control_->parentWidget(); up != nullptr && up != window;
             up = up->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget());
            if (area != nullptr && area->viewport() == up) {
                shown &= QRect(up->mapTo(window, QPoint(0, 0)), up->size());
            }
        }
        if (shown.isEmpty()) {
            hide();
            return;
        }
        setGeometry(around);
        setMask(QRegion(shown.translated(-around.topLeft())));
        raise();
        show();
        update();
    }

    QPointer<QWidget> control_;
    std::vector<QPointer<QWidget>> watched_;
};

// Presses the focused button on Return. A platform theme decides which keys
// press a button; without one only Space does, and a window's key equivalent
// for Return (the welcome's Done) would take the key from the button the
// user is on.
class ReturnPressesButton : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A switch or a pane button is turned with Space; Return on it is
        // left to the window (the welcome's Done).
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button == nullptr || button->isCheckable() || !button->hasFocus() ||
            !button->isEnabled() ||
            (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)) {
            return QObject::eventFilter(watched, event);
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!isReturn(*key)) {
            return QObject::eventFilter(watched, event);
        }
        // A recorder that records takes Return as the key it records.
        if (auto* recorder = dynamic_cast<ShortcutRecorderControl*>(button);
            recorder != nullptr && recorder->recorder().isRecording()) {
            return QObject::eventFilter(watched, event);
        }
        event->accept();
        if (event->type() == QEvent::KeyPress) {
            button->click();
        }
        return true;
    }
};

}  // namespace

void keepKeyboardFocusPlain(QWidget& window) {
    auto* ring = new FocusRing(window);
    auto* presses = new ReturnPressesButton(&window);
    QObject::connect(qApp, &QApplication::focusChanged, ring,
                     [ring, presses, target = QPointer<QWidget>(&window)](QWidget*, QWidget* now) {
                         if (!target || now == nullptr || now->window() != target) {
                             ring->follow(nullptr);
                             return;
                         }
                         // A control the pointer just pressed needs no ring to
                         // be found; one the keyboard reached does.
                         const bool byPointer = QApplication::mouseButtons() != Qt::NoButton;
                         ring->follow(drawsOwnFocusRing(*now) || byPointer ? nullptr : now);
                         if (qobject_cast<QAbstractButton*>(now) != nullptr) {
                             now->installEventFilter(presses);
                         }
                     });
}

}  // namespace vorsett
