#include "control/ui/QtOverlayMenu.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QScreen>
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
    QAction* chosen = menu->exec(globalPosition(location, QtScreens::primaryTopDown()));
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
