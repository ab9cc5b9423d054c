#include "control/ui/QtOverlayMenu.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include "control/StatusMenu.h"
#include "platform/Strings.h"
#include "platform/qt/QtTestApplication.h"
#include "support/ControllerWorld.h"

namespace vorsett {
namespace {

using test::ControllerWorld;

struct ShownItem {
    bool separator = false;
    std::string title;
    bool enabled = false;
    QKeySequence shortcut;

    friend bool operator==(const ShownItem&, const ShownItem&) = default;
};

std::vector<ShownItem> shownItems(const QMenu& menu) {
    std::vector<ShownItem> items;
    for (QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            items.push_back(ShownItem{true, "", false, QKeySequence()});
        } else {
            items.push_back(ShownItem{false, action->text().toStdString(), action->isEnabled(),
                                      action->shortcut()});
        }
    }
    return items;
}

// Runs `work` on the shown menu once its own event loop runs.
void whileShown(std::function<void(QMenu&)> work) {
    QTimer::singleShot(0, [work = std::move(work)] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no menu is shown";
        work(*menu);
    });
}

void press(QMenu& menu, Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&menu, &event);
}

void choose(QMenu& menu, const std::string& title) {
    for (QAction* action : menu.actions()) {
        if (action->text().toStdString() == title) {
            menu.setActiveAction(action);
            press(menu, Qt::Key_Return);
            return;
        }
    }
    ADD_FAILURE() << "no item " << title;
}

TEST(QtOverlayMenuTest, ShowsTheStatusMenusItemsWithTheirKeysAndStates) {
    ensureQtApplication();
    for (bool crashReportAvailable : {false, true}) {
        StatusMenuActions actions;
        actions.crashReportAvailable = [&] { return crashReportAvailable; };
        std::unique_ptr<QMenu> menu = QtOverlayMenu::makeMenu(makeStatusMenu(actions));
        const auto item = [](const char* key, QKeySequence shortcut = {}, bool enabled = true) {
            return ShownItem{false, localizedString(key), enabled, shortcut};
        };
        const ShownItem separator{true, "", false, QKeySequence()};
        // The keys as the overlay reads them: Command is the Alt key, so
        // the settings are Alt+, as the overlay opens them.
        const std::vector<ShownItem> expected{
            item("menu_about"),
            item("menu_check_for_updates"),
            item("menu_whats_new"),
            separator,
            item("menu_insights"),
            item("menu_welcome"),
            item("menu_settings", QKeySequence(Qt::AltModifier | Qt::Key_Comma)),
            separator,
            item("menu_help"),
            item("menu_send_feedback"),
            item("menu_send_crash_report", {}, crashReportAvailable),
            separator,
            item("menu_quit", QKeySequence(Qt::AltModifier | Qt::Key_Q)),
        };
        EXPECT_EQ(shownItems(*menu), expected)
            << "crash report available: " << crashReportAvailable;
    }
}

TEST(QtOverlayMenuTest, ATitleIsShownAsItStands) {
    ensureQtApplication();
    MenuItemDescription item;
    item.title = "Fish & Chips";
    std::unique_ptr<QMenu> menu = QtOverlayMenu::makeMenu({item});
    ASSERT_EQ(menu->actions().size(), 1);
    // Qt's displayed text drops one ampersand of each doubled pair.
    EXPECT_EQ(menu->actions()[0]->iconText().toStdString(), "Fish & Chips");
}

TEST(QtOverlayMenuTest, PopsUpWhereTheControllerAnchorsIt) {
    ensureQtApplication();
    const Rect primary{0, 0, 1440, 900};
    struct Case {
        Point location;
        QPoint global;
    } cases[] = {
        {Point{100, 800}, QPoint(100, 100)},
        {Point{0, 0}, QPoint(0, 900)},
        {Point{-300.4, 950.6}, QPoint(-300, -51)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QtOverlayMenu::globalPosition(c.location, primary), c.global);
    }
    EXPECT_EQ(QtOverlayMenu::globalPosition(Point{0, 0}, Rect{1920, 0, 1440, 900}),
              QPoint(1920, 900));
}

// Windows A (front) and B of two applications, and a controller whose menu
// button shows a Qt menu of three items.
struct MenuWorld : ControllerWorld {
    std::vector<std::string> chosen;

    MenuWorld() {
        ensureQtApplication();
        addSingleWindowApplications({"B", "A"});
        make([this](SwitcherPanelController::Dependencies& dependencies) {
            dependencies.applicationMenu = [this] {
                MenuItemDescription settings;
                settings.title = "Settings";
                settings.action = [this] {
                    // What the item opens must not be covered by the overlay,
                    // nor run inside the menu's loop.
                    chosen.push_back(
                        std::string(controller->hasSession() || primary()->isVisible()
                                        ? "settings, overlay open"
                                        : "settings, overlay closed") +
                        (QApplication::activePopupWidget() != nullptr ? ", in the menu" : ""));
                };
                MenuItemDescription disabled;
                disabled.title = "Unavailable";
                disabled.isEnabled = false;
                disabled.action = [this] { chosen.push_back("unavailable"); };
                return std::make_shared<QtOverlayMenu>(std::vector<MenuItemDescription>{
                    settings, MenuItemDescription::separator(), disabled});
            };
        });
        open();
    }

    void clickMenuButton() { primary()->menuDidClick(Rect{100, 700, 24, 24}); }
};

TEST(QtOverlayMenuTest, ChoosingAnItemClosesTheOverlayThenRunsItWithoutSwitching) {
    MenuWorld world;
    ASSERT_EQ(world.selectedTitle(), "B");
    whileShown([&](QMenu& menu) {
        EXPECT_TRUE(world.controller->applicationMenuIsOpen());
        choose(menu, "Settings");
    });
    world.clickMenuButton();
    world.run();
    EXPECT_EQ(world.chosen, (std::vector<std::string>{"settings, overlay closed"}));
    EXPECT_FALSE(world.controller->applicationMenuIsOpen());
    EXPECT_FALSE(world.controller->hasSession());
    EXPECT_FALSE(world.primary()->isVisible());
    EXPECT_EQ(world.sessionDidEndCount, 1);
    EXPECT_EQ(world.focusedTitle(), "A") << "the menu switches nothing";
    EXPECT_TRUE(world.records.empty());
}

TEST(QtOverlayMenuTest, DismissingTheMenuRunsNothingAndClosesTheOverlay) {
    struct Case {
        const char* name;
        std::function<void(MenuWorld&, QMenu&)> dismiss;
    } cases[] = {
        {"escape", [](MenuWorld&, QMenu& menu) { press(menu, Qt::Key_Escape); }},
        // A disabled item cannot be chosen: the menu stays until dismissed.
        {"disabled item, then escape",
         [](MenuWorld&, QMenu& menu) {
             choose(menu, "Unavailable");
             EXPECT_TRUE(menu.isVisible());
             press(menu, Qt::Key_Escape);
         }},
        // The interceptor's cancel closes the menu and the overlay once.
        {"cancel", [](MenuWorld& world, QMenu&) { world.controller->cancelSession(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuWorld world;
        whileShown([&](QMenu& menu) { c.dismiss(world, menu); });
        world.clickMenuButton();
        world.run();
        EXPECT_TRUE(world.chosen.empty());
        EXPECT_FALSE(world.controller->applicationMenuIsOpen());
        EXPECT_FALSE(world.controller->hasSession());
        EXPECT_EQ(world.sessionDidEndCount, 1);
        EXPECT_EQ(world.focusedTitle(), "A");
        EXPECT_TRUE(world.records.empty());
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    }
}

}  // namespace
}  // namespace vorsett
