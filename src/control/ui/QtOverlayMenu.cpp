#include "control/ui/QtOverlayMenu.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "platform/Confinement.h"
#include "platform/KeyEvent.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtScreens.h"

namespace vorsett {

namespace {

// A key equivalent of one character as Qt's key sequence, with the
// modifiers named as the overlay reads the keyboard: Command is the Alt key
// and Option is Super, so the settings item shows Alt+, the key that opens
// them from the overlay. Qt names the printable keys by their upper-case
// character, so "q" and "," map to Key_Q and Key_Comma.
QKeySequence keySequence(const MenuItemDescription& item) {
    const QString key = QString::fromStdString(item.keyEquivalent);
    if (key.size() != 1) {
        return QKeySequence();
    }
    const std::uint64_t flags = item.keyEquivalentModifiers;
    Qt::KeyboardModifiers modifiers;
    if ((flags & ModifierFlags::command) != 0) {
        modifiers |= Qt::AltModifier;
    }
    if ((flags & ModifierFlags::option) != 0) {
        modifiers |= Qt::MetaModifier;
    }
    if ((flags & ModifierFlags::control) != 0) {
        modifiers |= Qt::ControlModifier;
    }
    if ((flags & ModifierFlags::shift) != 0) {
        modifiers |= Qt::ShiftModifier;
    }
    const auto code = static_cast<Qt::Key>(key.at(0).toUpper().unicode());
    return QKeySequence(QKeyCombination(modifiers, code));
}

// The program's window on screen at `position` (Qt's global coordinates),
// the one a menu opening there opens over; none when no window of the
// program is there.
QWindow* programWindowAt(const QPoint& position) {
    QWidget* widget = QApplication::topLevelAt(position);
    return widget != nullptr && widget->isVisible() ? widget->windowHandle() : nullptr;
}

}  // namespace

QtOverlayMenu::QtOverlayMenu(std::vector<MenuItemDescription> items) : items_(std::move(items)) {}

QtOverlayMenu::~QtOverlayMenu() = default;

std::unique_ptr<QMenu> QtOverlayMenu::makeMenu(const std::vector<MenuItemDescription>& items) {
    auto menu = std::make_unique<QMenu>();
    for (std::size_t index = 0; index < items.size(); ++index) {
        const MenuItemDescription& item = items[index];
        if (item.isSeparator) {
            menu->addSeparator();
            continue;
        }
        // Titles are shown as they stand: an ampersand in one is a character,
        // not a mnemonic marker.
        QString title = QString::fromStdString(item.title);
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction* action = menu->addAction(title);
        action->setEnabled(item.isEnabled);
        action->setData(static_cast<qulonglong>(index));
        if (QKeySequence sequence = keySequence(item); !sequence.isEmpty()) {
            action->setShortcut(sequence);
            action->setShortcutVisibleInContextMenu(true);
        }
    }
    return menu;
}

QPoint QtOverlayMenu::globalPosition(Point location, const Rect& primaryTopDown) {
    const Point topDown = topDownFromYUp(location, primaryTopDown);
    return QPoint(static_cast<int>(std::lround(topDown.x)),
                  static_cast<int>(std::lround(topDown.y)));
}

std::function<void()> QtOverlayMenu::popUp(Point location) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (shown_) {
        return nullptr;
    }
    std::unique_ptr<QMenu> menu = makeMenu(items_);
    shown_ = menu.get();
    const QPoint position = globalPosition(location, QtScreens::primaryTopDown());
    // The menu can take the keyboard only once it is on screen, and keys
    // typed before it has would go to the window with the focus, although
    // the user saw the menu. The window it opens over, on screen already,
    // holds the keyboard for the program until then: the keys wait for the
    // menu, which takes the keyboard over as it opens and lets go of it as
    // it closes.
    const QPointer<QWindow> holder = programWindowAt(position);
    if (holder) {
        holder->setKeyboardGrabEnabled(true);
    }
    QAction* chosen = menu->exec(position);
    if (holder) {
        // Released in case the menu could not take the keyboard over.
        holder->setKeyboardGrabEnabled(false);
    }
    shown_.clear();
    if (chosen == nullptr || !chosen->isEnabled()) {
        return nullptr;
    }
    const auto index = static_cast<std::size_t>(chosen->data().toULongLong());
    return index < items_.size() ? items_[index].action : nullptr;
}

void QtOverlayMenu::cancelTracking() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (shown_) {
        shown_->close();
    }
}

}  // namespace vorsett
