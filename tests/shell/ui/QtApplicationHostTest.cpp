// The application on Qt: the main menu's keys work in the program's ordinary
// windows; the status item's menu carries the items as described and runs
// their actions once the menu has closed; it goes away on request.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "platform/Installed.h"
#include "platform/KeyEvent.h"
#include "platform/Strings.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "shell/ui/QtApplicationHost.h"
#include "windows/ui/FocusMarks.h"
#include "windows/ui/WindowKit.h"

namespace vorsett {
namespace {

MenuItemDescription item(std::string title, std::function<void()> action, bool enabled = true,
                         std::string key = {}) {
    MenuItemDescription description;
    description.title = std::move(title);
    description.action = std::move(action);
    description.isEnabled = enabled;
    description.keyEquivalent = std::move(key);
    description.keyEquivalentModifiers =
        description.keyEquivalent.empty() ? 0 : ModifierFlags::command;
    return description;
}

// The about window the host shows, if one is shown.
QDialog* shownAbout() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(window);
        if (dialog != nullptr && dialog->isVisible() &&
            dialog->windowTitle().toStdString() == localizedString("menu_about")) {
            return dialog;
        }
    }
    return nullptr;
}

// Shows `window` and waits until it is the active window, as a click on it
// would make it.
::testing::AssertionResult showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    if (QTest::qWaitForWindowActive(&window)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the window never became active";
}

TEST(QtApplicationHost, TheMainMenusKeysWorkInEachOrdinaryWindowButNotInToolWindows) {
    ensureQtApplication();
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    // A window already open when the menu is installed, and one opened after.
    QWidget before(nullptr, Qt::Window);
    ASSERT_TRUE(showActive(before));
    QtApplicationHost host;
    std::vector<std::string> ran;
    host.installMainMenu({
        item(
            "Settings…", [&] { ran.push_back("settings"); }, true, ","),
        item(
            "Quit Vorsett", [&] { ran.push_back("quit"); }, true, "q"),
        // An editing command has no action: the focused field takes its key.
        item("Copy", nullptr, true, "c"),
    });

    QTest::keyClick(&before, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, std::vector<std::string>{"quit"});

    QWidget after(nullptr, Qt::Window);
    ASSERT_TRUE(showActive(after));
    ran.clear();
    QTest::keyClick(&after, Qt::Key_Comma, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, std::vector<std::string>{"settings"});

    // The overlay's panels are tool windows, which keep their keys.
    QWidget tool(nullptr, Qt::Tool);
    ASSERT_TRUE(showActive(tool));
    ran.clear();
    QTest::keyClick(&tool, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_TRUE(ran.empty());
}

TEST(QtApplicationHost, CloseTakesTheActiveWindowAndHideEveryOrdinaryOne) {
    ensureQtApplication();
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    QtApplicationHost host;
    QWidget settings(nullptr, Qt::Window);
    QWidget insights(nullptr, Qt::Window);
    QWidget tool(nullptr, Qt::Tool);
    insights.show();
    tool.show();
    ASSERT_TRUE(showActive(settings));

    host.closeFrontWindow();
    EXPECT_FALSE(settings.isVisible());
    EXPECT_TRUE(insights.isVisible());

    ASSERT_TRUE(showActive(settings));
    host.hideWindows();
    EXPECT_FALSE(settings.isVisible());
    EXPECT_FALSE(insights.isVisible());
    EXPECT_TRUE(tool.isVisible()) << "the overlay is not the user's to hide";
}

TEST(QtApplicationHost, TheStatusItemsMenuRunsItsActionsAndCanBeRemoved) {
    ensureQtApplication();
    // The test's thread is the main queue.
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    QtApplicationHost host;
    std::vector<std::string> ran;
    host.showStatusItem({
        item(
            "Settings…", [&] { ran.push_back("settings"); }, true, ","),
        MenuItemDescription::separator(),
        item(
            "Send Crash Report…", [&] { ran.push_back("crash"); }, false),
        item(
            "Quit & Leave", [&] { ran.push_back("quit"); }, true, "q"),
    });
    ASSERT_NE(host.statusItem(), nullptr);
    QMenu* menu = host.statusItem()->contextMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_FALSE(actions[2]->isEnabled());
    // An ampersand is shown as itself, not taken as a mnemonic.
    EXPECT_EQ(actions[3]->text().toStdString(), "Quit && Leave");
    // The key equivalents are written as a Linux desktop writes them.
    EXPECT_EQ(actions[0]->shortcut().toString().toStdString(), "Ctrl+,");
    EXPECT_EQ(actions[3]->shortcut().toString().toStdString(), "Ctrl+Q");

    actions[3]->trigger();
    EXPECT_TRUE(ran.empty()) << "the action waits for the menu to close";
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, std::vector<std::string>{"quit"});

    host.removeStatusItem();
    EXPECT_EQ(host.statusItem(), nullptr);
}

// The colour of the status item's symbol: the first opaque pixel of its
// 22-pixel image.
QColor symbolColor(QtApplicationHost& host) {
    const QImage image = host.statusItem()->icon().pixmap(22, 22).toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 255) {
                return pixel;
            }
        }
    }
    return QColor();
}

TEST(QtApplicationHost, TheStatusItemsSymbolTakesThePanelsTextColour) {
    ensureQtApplication();
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    ScopedInstall<SymbolImageSource> symbols(std::make_shared<SvgSymbolImageSource>());
    // A dark panel with light text says so.
    QtApplicationHost onDark([] { return std::optional<Color>(Color::rgb8(250, 240, 230)); });
    onDark.showStatusItem({item("Quit", [] {})});
    EXPECT_EQ(symbolColor(onDark), QColor(250, 240, 230));
    // A panel that says nothing gets a grey that shows on dark and light.
    QtApplicationHost silent;
    silent.showStatusItem({item("Quit", [] {})});
    EXPECT_EQ(symbolColor(silent), QColor(0xbe, 0xbe, 0xbe));
}

// A panel that does not say its colours is looked at: the symbol is dark on
// a light panel and light on a dark one.
TEST(QtApplicationHost, OnASilentPanelTheSymbolContrastsWithWhatIsBehindIt) {
    struct Case {
        Color background;
        bool dark;
    };
    for (const Case& c :
         {Case{Color::rgb8(0xd4, 0xd0, 0xc8), true},  // a classic grey bar
          Case{Color::white(), true}, Case{Color::black(), false},
          Case{Color::rgb8(0x20, 0x20, 0x20), false}, Case{Color::rgb8(0x3d, 0x5a, 0x80), false}}) {
        const Color symbol = QtApplicationHost::symbolColorOn(c.background);
        EXPECT_EQ(symbol.red < 0.5, c.dark) << c.background.red << " " << c.background.green;
    }
}

TEST(QtApplicationHost, AWarningHasItsOneButton) {
    ensureQtApplication();
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    QtApplicationHost host;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        for (QAbstractButton* button : box->buttons()) {
            buttons << button->text();
        }
        box->buttons().front()->click();
    });
    host.showWarning("Can't Send a Crash Report", "No report is stored.", "Dismiss");
    EXPECT_EQ(icon, QMessageBox::Warning);
    EXPECT_EQ(buttons, QStringList{"Dismiss"});
}

TEST(QtApplicationHost, TheAboutBoxIsWideEnoughForItsTitleAndShowsNameVersionAndLink) {
    ensureQtApplication();
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    QtApplicationHost host;
    host.showAbout(
        {"Vorsett", "1.2 (34)", "vorsett.example", "https://vorsett.example/?a=1&b=<2>"});
    // Shown beside the program's other windows, not run modally: the call
    // has returned with the window open.
    QDialog* about = shownAbout();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    const QString title = about->windowTitle();
    QStringList texts;
    for (QLabel* label : about->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_GE(about->width(), about->fontMetrics().horizontalAdvance(title) + 100)
        << "room for the title beside the frame's buttons";
    EXPECT_TRUE(texts.contains("Vorsett"));
    EXPECT_TRUE(texts.contains("1.2 (34)"));
    EXPECT_TRUE(texts.contains(
        "<a href=\"https://vorsett.example/?a=1&amp;b=&lt;2&gt;\">vorsett.example</a>"));

    // Asked again, the open one comes forward; none is added.
    host.showAbout({"Vorsett", "1.2 (34)", {}, {}});
    int abouts = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        abouts += window->isVisible() && window->windowTitle() == title ? 1 : 0;
    }
    EXPECT_EQ(abouts, 1);
    about->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shownAbout(), nullptr);
}

TEST(QtApplicationHost, AMessageIsShownWithoutAModalLoop) {
    ensureQtApplication();
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    QtApplicationHost host;
    host.showMessage("Check for Updates", "Updates come with the system's packages.");
    QMessageBox* shown = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box != nullptr && box->isVisible() &&
            box->text() == "Updates come with the system's packages.") {
            shown = box;
        }
    }
    ASSERT_NE(shown, nullptr) << "the message is not on screen once the call returns";
    EXPECT_EQ(shown->windowTitle(), "Check for Updates");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    shown->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The about box's link is reached with the Tab key, as its button is, so the
// keyboard can open it; each shows plainly that it has the focus, in a light
// and a dark palette.
TEST(QtApplicationHost, TheAboutBoxsLinkAndButtonAreTabStopsThatShowTheFocusPlainly) {
    ensureQtApplication();
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    QtApplicationHost host;
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        bool shown = false;
        bool linkReached = false;
        std::vector<std::string> reached;
        std::vector<std::string> unmarked;
        // Whether the box waits for its answer or not, it is found on screen.
        QTimer::singleShot(0, [&] {
            QDialog* about = nullptr;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible()) {
                    about = dialog;
                }
            }
            if (about == nullptr) {
                return;
            }
            shown = true;
            if (dark) {
                about->setPalette(QPalette(QColor(45, 45, 48)));
            }
            about->activateWindow();
            processEventsUntil([&] { return about->isActiveWindow(); });
            const auto visit = [&](QWidget* focused) {
                if (focused == nullptr) {
                    return;
                }
                const std::string name = test::describeControl(*focused);
                reached.push_back(name);
                if (auto* label = qobject_cast<QLabel*>(focused)) {
                    linkReached = linkReached || label->text().contains("href");
                }
                const double strength = test::focusMarkStrength(*focused);
                if (strength < test::plainFocusMark) {
                    unmarked.push_back(name + " " + std::to_string(strength));
                }
            };
            // Tab goes round Close and the link. (The probe leaves the link
            // as a Tab into it does, and the label then moves among its own
            // links first: Close is probed first.)
            for (int stop = 0; stop < 6 && !qobject_cast<QPushButton*>(QApplication::focusWidget());
                 ++stop) {
                test::pressKey(*about, Qt::Key_Tab);
            }
            visit(QApplication::focusWidget());
            test::pressKey(*about, Qt::Key_Tab);
            visit(QApplication::focusWidget());
            about->reject();
        });
        host.showAbout({"Vorsett", "1.2 (34)", "vorsett.example", "https://vorsett.example/"});
        QCoreApplication::processEvents();
        ASSERT_TRUE(shown);
        EXPECT_TRUE(linkReached);
        EXPECT_EQ(reached, (std::vector<std::string>{"QPushButton \"\"", "QLabel \"\""}));
        EXPECT_EQ(unmarked, std::vector<std::string>{});
    }
}

// The program's windows and its about box carry the program's own icon, which
// the taskbar and the window list show, not the toolkit's generic one.
TEST(QtApplicationHost, TheProgramsWindowsAndItsAboutBoxCarryTheProgramsIcon) {
    ensureQtApplication();
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    // As a new process has it, whatever tests before this one did.
    QApplication::setWindowIcon(QIcon());
    const auto drawn = [](const QIcon& icon, QSize size) {
        return icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const QImage own = drawn(programIcon(), QSize(48, 48));
    ASSERT_FALSE(own.isNull()) << "the program's icon was not found";

    QtApplicationHost host;
    QWidget window(nullptr, Qt::Window);
    EXPECT_EQ(drawn(window.windowIcon(), QSize(48, 48)), own);

    QPixmap aboutIcon;
    host.showAbout(AboutPanelContent{"Vorsett", "1.0", {}, {}});
    QDialog* about = shownAbout();
    ASSERT_NE(about, nullptr);
    for (QLabel* label : about->findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) {
            aboutIcon = label->pixmap();
        }
    }
    about->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(aboutIcon.isNull());
    EXPECT_EQ(aboutIcon.toImage().convertToFormat(QImage::Format_ARGB32),
              drawn(programIcon(), aboutIcon.size()));
}

TEST(QtApplicationHost, AnItemWhoseStateChangesIsAskedAgainWhenTheMenuOpens) {
    ensureQtApplication();
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    QtApplicationHost host;
    bool reportStored = false;
    MenuItemDescription crash = item(
        "Send Crash Report…", [] {}, false);
    crash.isEnabledNow = [&reportStored] { return reportStored; };
    host.showStatusItem({crash});
    QMenu* menu = host.statusItem()->contextMenu();
    QAction* action = menu->actions().at(0);
    EXPECT_FALSE(action->isEnabled());
    // A report saved after the menu was built.
    reportStored = true;
    emit menu->aboutToShow();
    EXPECT_TRUE(action->isEnabled());
    reportStored = false;
    emit menu->aboutToShow();
    EXPECT_FALSE(action->isEnabled());
}

}  // namespace
}  // namespace vorsett
