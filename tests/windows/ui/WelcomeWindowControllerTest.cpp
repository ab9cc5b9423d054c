#include "windows/ui/WelcomeWindowController.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "overlay/theme/ui/MistBadge.h"
#include "overlay/theme/ui/MistStartButton.h"
#include "overlay/theme/ui/MistStepView.h"
#include "overlay/theme/ui/MistSwitch.h"
#include "overlay/theme/ui/MistVerbButton.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/Strings.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "windows/ui/FocusMarks.h"
#include "windows/ui/ProgramWindows.h"
#include "windows/ui/ShortcutRecorderControl.h"
#include "windows/ui/WindowSamples.h"

namespace vorsett {
namespace welcomewindow_test {
namespace {

struct Permissions : PermissionProviding {
    bool accessibility = false;
    bool screenRecording = false;
    bool isAccessibilityGranted() const override { return accessibility; }
    bool isScreenRecordingGranted() const override { return screenRecording; }
    void requestAccessibility() override {}
    void requestScreenRecording() override {}
};

struct LoginItem : LaunchAtLoginManaging {
    bool enabled = false;
    std::optional<std::string> setEnabled(bool value) override {
        enabled = value;
        return std::nullopt;
    }
    LaunchAtLoginStatus status() const override {
        return enabled ? LaunchAtLoginStatus::enabled : LaunchAtLoginStatus::disabled;
    }
};

class WelcomeWindowControllerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        makeWindow();
    }

    void makeWindow(WelcomeWindowController::VisibleFrame visibleFrame = {}) {
        window = std::make_unique<WelcomeWindowController>(
            WelcomeFlow::Dependencies{settings,
                                      permissions,
                                      std::make_shared<LoginItem>(),
                                      [this] { return captureFailure.has_value(); },
                                      {},
                                      [this] { ++cacheClears; },
                                      {},
                                      false,
                                      [this] { return captureFailure; }},
            std::move(visibleFrame));
    }

    // The step of the forward shortcut.
    MistStepView* shortcutStep() const { return window->steps().at(3); }

    // Where `view` is, in the window's coordinates.
    QRect inWindow(const QWidget* view) const {
        return QRect(view->mapTo(window.get(), QPoint(0, 0)), view->size());
    }

    void escape(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, modifiers);
        QCoreApplication::sendEvent(window.get(), &press);
    }

    ScopedInstall<Runtime> installRuntime{std::make_shared<VirtualRuntime>()};
    ScopedInstall<SymbolImageSource> symbols{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> system{std::make_shared<StandardSystemAppearance>()};
    std::shared_ptr<AppSettings> settings =
        std::make_shared<AppSettings>(UserDefaults::makeVolatile());
    std::shared_ptr<Permissions> permissions = std::make_shared<Permissions>();
    std::unique_ptr<WelcomeWindowController> window;
    int cacheClears = 0;
    // Why the keys cannot be caught, when they cannot.
    std::optional<std::string> captureFailure;
};

// Presses `key` where the keyboard focus is, or on the window when nothing
// has it, as the toolkit delivers it.
void press(QWidget& window, Qt::Key key) {
    QWidget* focused = QApplication::focusWidget();
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(focused != nullptr ? focused : &window, &event);
}

// Presses Tab until the focus comes back to a control it stopped at before, and hands each
// control it stops at to `visit` with the focus on it.
void walkTabStops(QWidget& window, const std::function<void(QWidget&)>& visit) {
    std::vector<QWidget*> reached;
    for (int stop = 0; stop < 30; ++stop) {
        press(window, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (std::ranges::find(reached, focused) != reached.end()) {
            return;
        }
        reached.push_back(focused);
        visit(*focused);
    }
}

TEST_F(WelcomeWindowControllerTest, EscapeClosesOnlyOnceAccessibilityIsOn) {
    window->showWindow();
    escape();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->heading()->text().toStdString(), localizedString("welcome_heading"));
    EXPECT_FALSE(window->startButton()->isEnabled());
    EXPECT_FALSE(settings->defaults().boolForKey(AppSettings::Key::completedWelcome));

    permissions->accessibility = true;
    window->pollPermissions();
    EXPECT_EQ(window->heading()->text().toStdString(), localizedString("welcome_ready_heading"));
    EXPECT_TRUE(window->startButton()->isEnabled());
    escape(Qt::ShiftModifier);
    EXPECT_TRUE(window->isVisible());
    escape();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(settings->defaults().boolForKey(AppSettings::Key::completedWelcome));
}

TEST_F(WelcomeWindowControllerTest, TheDoneButtonCompletesAndCloses) {
    permissions->accessibility = true;
    window->showWindow();
    window->startButton()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(settings->defaults().boolForKey(AppSettings::Key::completedWelcome));
}

TEST_F(WelcomeWindowControllerTest, ControlsChangeTheStoredSettings) {
    window->showWindow();
    window->previewSwitch()->click();
    EXPECT_EQ(settings->defaults().boolForKey(AppSettings::Key::previewsEnabled),
              window->previewSwitch()->isChecked());
    window->launchSwitch()->click();
    EXPECT_EQ(settings->defaults().boolForKey(AppSettings::Key::launchAtLogin),
              window->launchSwitch()->isChecked());

    ShortcutRecorderControl* forward = window->forwardRecorder();
    forward->click();
    forward->recorder().capture(KeyboardShortcut(18, ModifierFlags::command, "1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(window->errorLabel()->text().toStdString(), localizedString("shortcut_unavailable"));
    EXPECT_EQ(settings->forwardShortcut(), AppSettings::defaultForwardShortcut());
    forward->click();
    forward->recorder().capture(KeyboardShortcut(18, ModifierFlags::control, "1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(settings->forwardShortcut(), KeyboardShortcut(18, ModifierFlags::control, "1"));
    EXPECT_FALSE(window->errorLabel()->isVisibleTo(window.get()));
    EXPECT_EQ(forward->text(), "Ctrl+1");
}

// On a 1024 by 600 screen the window is as tall as the screen leaves room
// for, title bar included; its steps scroll and its footer stays in view.
TEST_F(WelcomeWindowControllerTest, OnAShortScreenTheBodyScrollsUnderAFooterInView) {
    const QRect screen(0, 0, 1024, 600);
    makeWindow([screen] { return std::optional<QRect>(screen); });
    window->showWindow();
    QCoreApplication::processEvents();
    // The whole frame, title bar included, is on the screen.
    EXPECT_TRUE(screen.contains(window->frameGeometry()));
    QScrollBar* scroller = window->bodyScrollView()->verticalScrollBar();
    EXPECT_TRUE(scroller->isVisible());
    EXPECT_GT(scroller->maximum(), 0);
    for (QWidget* button : std::initializer_list<QWidget*>{
             window->quitButton(), window->settingsButton(), window->startButton()}) {
        EXPECT_TRUE(window->rect().contains(inWindow(button)));
    }

    // Scrolled down, the body keeps its place when the window refreshes.
    scroller->setValue(scroller->maximum() / 2);
    const int scrolled = scroller->value();
    permissions->accessibility = true;
    window->pollPermissions();
    EXPECT_EQ(scroller->value(), scrolled);
}

// With room enough, the window is as tall as its body and footer: nothing
// scrolls.
TEST_F(WelcomeWindowControllerTest, WithRoomEnoughNothingScrolls) {
    makeWindow([] { return std::optional<QRect>(QRect(0, 0, 1280, 2000)); });
    window->showWindow();
    QCoreApplication::processEvents();
    QScrollBar* scroller = window->bodyScrollView()->verticalScrollBar();
    EXPECT_EQ(scroller->maximum(), 0);
    EXPECT_FALSE(scroller->isVisible());
    EXPECT_EQ(window->bodyScrollView()->widget()->height(),
              window->bodyScrollView()->viewport()->height());
}

// The five steps in their order, the previews switch on a row of its own at
// the same right edge as the other switch, and the footer's Quit at the left,
// Settings and Done at the right.
TEST_F(WelcomeWindowControllerTest, StepsAndFooterAreLaidOutInTheirOrder) {
    window->showWindow();
    QCoreApplication::processEvents();
    std::vector<std::string> titles;
    for (MistStepView* step : window->steps()) {
        titles.push_back(step->titleLabel()->text().toStdString());
    }
    EXPECT_EQ(titles, (std::vector<std::string>{
                          localizedString("welcome_accessibility_title"),
                          localizedString("welcome_previews_title"),
                          localizedString("welcome_launch_title"),
                          localizedString("welcome_shortcut_title"),
                          localizedString("welcome_screen_time_title"),
                      }));
    const QRect previews = inWindow(window->previewSwitch());
    const QRect launch = inWindow(window->launchSwitch());
    EXPECT_EQ(previews.right(), launch.right());
    EXPECT_GT(previews.top(), inWindow(window->steps()[1]->descriptionLabel()).bottom())
        << "below the step's description, on a row of its own";
    const QRect quit = inWindow(window->quitButton());
    const QRect settingsButton = inWindow(window->settingsButton());
    const QRect done = inWindow(window->startButton());
    EXPECT_LT(quit.right(), settingsButton.left() - 100) << "a space between Quit and the rest";
    EXPECT_LT(settingsButton.right(), done.left());
    EXPECT_NEAR(quit.center().y(), done.center().y(), 1) << "one row";
}

// Every control the Tab key reaches, switches, buttons and the shortcut
// recorder alike, shows plainly that it has the focus, in light and dark.
TEST_F(WelcomeWindowControllerTest, EveryControlTheTabKeyReachesShowsTheFocus) {
    for (bool dark : {false, true}) {
        makeWindow([] { return std::optional<QRect>(QRect(0, 0, 1280, 2000)); });
        if (dark) {
            test::applyDarkPalette(*window);
        }
        window->showWindow();
        window->activateWindow();
        ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
        std::size_t reached = 0;
        std::vector<std::string> unmarked;
        ASSERT_NO_FATAL_FAILURE(walkTabStops(*window, [&](QWidget& focused) {
            ++reached;
            const double strength = test::focusMarkStrength(focused);
            if (strength < test::plainFocusMark) {
                unmarked.push_back(test::describeControl(focused) + " " + std::to_string(strength));
            }
        }));
        SCOPED_TRACE(dark ? "dark" : "light");
        EXPECT_GE(reached, 5u);
        EXPECT_EQ(unmarked, std::vector<std::string>{});
    }
}

// No step is badged "Required" beside a text that says what it offers is
// needed only for tabs: accessibility and window previews are optional.
TEST_F(WelcomeWindowControllerTest, TheBadgesAgreeWithTheStepsTexts) {
    permissions->accessibility = true;
    window->showWindow();
    std::vector<std::string> badges;
    for (QWidget* child : window->findChildren<QWidget*>()) {
        auto* badge = dynamic_cast<MistBadge*>(child);
        if (badge != nullptr && badge->isVisibleTo(window.get())) {
            badges.push_back(badge->label()->text().toStdString());
        }
    }
    EXPECT_EQ(std::ranges::count(badges, localizedString("welcome_required")), 0);
    EXPECT_EQ(std::ranges::count(badges, localizedString("welcome_optional")), 2);
}

// Opened, the window has no control focused (none ringed), so Return is
// left to Done; a switch reached with Tab leaves Return to Done too.
TEST_F(WelcomeWindowControllerTest, AtFirstNoControlHasTheFocusAndReturnIsLeftToDone) {
    permissions->accessibility = true;
    window->showWindow();
    window->activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
    QCoreApplication::processEvents();
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused == nullptr || focused == window.get())
        << (focused != nullptr ? focused->metaObject()->className() : "");
    for (QWidget* switchControl : std::initializer_list<QWidget*>{nullptr, window->previewSwitch()}) {
        if (switchControl != nullptr) {
            switchControl->setFocus(Qt::TabFocusReason);
        }
        QWidget* target = QApplication::focusWidget() != nullptr ? QApplication::focusWidget()
                                                                 : window.get();
        QKeyEvent claim(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
        claim.ignore();
        QCoreApplication::sendEvent(target, &claim);
        EXPECT_FALSE(claim.isAccepted()) << "Return is left to Done";
    }
}

// Return presses the focused button, before the window's Return for Done
// can take it: on Settings it opens the settings and finishes nothing.
TEST_F(WelcomeWindowControllerTest, ReturnPressesTheFocusedButtonRatherThanDone) {
    permissions->accessibility = true;
    window->showWindow();
    window->activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
    int settingsRequests = 0;
    window->settingsRequested = [&] { ++settingsRequests; };
    window->settingsButton()->setFocus(Qt::TabFocusReason);
    QKeyEvent claim(QEvent::ShortcutOverride, Qt::Key_Return, Qt::NoModifier);
    claim.ignore();
    QCoreApplication::sendEvent(window->settingsButton(), &claim);
    EXPECT_TRUE(claim.isAccepted()) << "the button takes Return before Done's key equivalent";
    test::pressKey(*window, Qt::Key_Return);
    EXPECT_EQ(settingsRequests, 1);
    EXPECT_TRUE(window->isVisible()) << "the welcome was not finished";
}

// Where the steps scroll, the keyboard reaches all of them: each control the
// Tab key stops at is scrolled into view, and Page Down and Page Up scroll
// the body from a control that has no use for them.
TEST_F(WelcomeWindowControllerTest, OnAShortScreenTheKeyboardScrollsTheBody) {
    makeWindow([] { return std::optional<QRect>(QRect(0, 0, 1024, 600)); });
    window->showWindow();
    window->activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
    QScrollArea* body = window->bodyScrollView();
    QScrollBar* scroller = body->verticalScrollBar();
    ASSERT_GT(scroller->maximum(), 0) << "the steps scroll";
    const auto inView = [&](const QWidget* view) {
        const QRect where(view->mapTo(body->viewport(), QPoint(0, 0)), view->size());
        return body->viewport()->rect().contains(where);
    };
    bool scrolledDown = false;
    ASSERT_NO_FATAL_FAILURE(walkTabStops(*window, [&](QWidget& focused) {
        if (body->widget()->isAncestorOf(&focused)) {
            EXPECT_TRUE(inView(&focused)) << focused.accessibleName().toStdString();
            scrolledDown = scrolledDown || scroller->value() > 0;
        }
    }));
    EXPECT_TRUE(scrolledDown) << "a control below the fold was reached";

    window->settingsButton()->setFocus(Qt::TabFocusReason);
    scroller->setValue(0);
    press(*window, Qt::Key_PageDown);
    EXPECT_GT(scroller->value(), 0);
    EXPECT_EQ(QApplication::focusWidget(), window->settingsButton());
    scroller->setValue(scroller->maximum());
    press(*window, Qt::Key_PageUp);
    EXPECT_LT(scroller->value(), scroller->maximum());
}

// Opened again from the menu after the user had scrolled down and closed it,
// the welcome starts at its heading, as it did the first time.
TEST_F(WelcomeWindowControllerTest, OpenedAgainItStartsAtItsHeading) {
    permissions->accessibility = true;
    makeWindow([] { return std::optional<QRect>(QRect(0, 0, 1024, 600)); });
    window->showWindow();
    window->activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
    QScrollArea* body = window->bodyScrollView();
    QScrollBar* scroller = body->verticalScrollBar();
    ASSERT_GT(scroller->maximum(), 0) << "the steps scroll";
    // Down to the shortcut, from the keyboard, as a user gets there.
    window->forwardRecorder()->setFocus(Qt::TabFocusReason);
    scroller->setValue(scroller->maximum());
    window->close();
    ASSERT_FALSE(window->isVisible());

    window->showWindow();
    window->activateWindow();
    ASSERT_TRUE(processEventsUntil([&] { return window->isActiveWindow(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(scroller->value(), 0);
    const QRect heading(window->heading()->mapTo(body->viewport(), QPoint(0, 0)),
                        window->heading()->size());
    EXPECT_TRUE(body->viewport()->rect().contains(heading)) << "the heading is in view";
}

// The reason the keys could not be caught is read whole: it wraps beside the
// retry button, on a large and a small screen, and the footer stays in view.
TEST_F(WelcomeWindowControllerTest, ALongReasonTheKeysWereNotCaughtWraps) {
    permissions->accessibility = true;
    captureFailure =
        "Alt+Tab is already taken by another program, most likely the window manager. Remove that "
        "key binding in its keyboard settings, or choose another shortcut in Vorsett's settings.";
    for (const QRect screen : {QRect(0, 0, 1280, 800), QRect(0, 0, 1024, 600)}) {
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        makeWindow([screen] { return std::optional<QRect>(screen); });
        window->showWindow();
        QCoreApplication::processEvents();
        // Under the shortcut it is about, not in the accessibility step
        // that shows Allowed.
        EXPECT_EQ(window->steps().front()->actionStatus(), nullptr);
        QLabel* status = shortcutStep()->actionStatus();
        ASSERT_NE(status, nullptr);
        EXPECT_TRUE(shortcutStep()->isAncestorOf(window->forwardRecorder()));
        ASSERT_TRUE(status->isVisibleTo(window.get()));
        EXPECT_EQ(status->text().toStdString(), *captureFailure);
        const QFontMetrics metrics(status->font());
        const QRect needed = metrics.boundingRect(QRect(0, 0, status->width(), 10000),
                                                  Qt::TextWordWrap, status->text());
        EXPECT_GT(needed.height(), metrics.height()) << "the reason takes more than a line";
        EXPECT_GE(status->height(), needed.height());
        EXPECT_LE(needed.width(), status->width());

        QWidget* row = shortcutStep()->actionRow();
        ASSERT_NE(row, nullptr);
        for (QAbstractButton* retry : row->findChildren<QAbstractButton*>()) {
            EXPECT_FALSE(inWindow(retry).intersects(inWindow(status)));
            EXPECT_TRUE(inWindow(row).contains(inWindow(retry)));
        }
        EXPECT_TRUE(screen.contains(window->frameGeometry()));
        for (QWidget* button : std::initializer_list<QWidget*>{
                 window->quitButton(), window->settingsButton(), window->startButton()}) {
            EXPECT_TRUE(window->rect().contains(inWindow(button)));
        }
    }
}

// Where the steps scroll, a refused shortcut's reason is scrolled into view,
// and the recorder the user was at stays in view with it.
TEST_F(WelcomeWindowControllerTest, ARefusedShortcutsReasonIsScrolledIntoView) {
    for (const QRect screen : {QRect(0, 0, 1280, 800), QRect(0, 0, 1024, 600)}) {
        SCOPED_TRACE(std::to_string(screen.width()) + "x" + std::to_string(screen.height()));
        makeWindow([screen] { return std::optional<QRect>(screen); });
        window->showWindow();
        QCoreApplication::processEvents();
        QScrollArea* body = window->bodyScrollView();
        ASSERT_GT(body->verticalScrollBar()->maximum(), 0) << "the steps scroll";
        ShortcutRecorderControl* forward = window->forwardRecorder();
        body->ensureWidgetVisible(forward);
        const auto inView = [&](const QWidget* view) {
            const QRect where(view->mapTo(body->viewport(), QPoint(0, 0)), view->size());
            return body->viewport()->rect().contains(where);
        };
        ASSERT_TRUE(inView(forward));

        forward->click();
        forward->recorder().capture(KeyboardShortcut(40, 0, "K"));
        QCoreApplication::processEvents();
        ASSERT_TRUE(window->errorLabel()->isVisibleTo(window.get()));
        EXPECT_FALSE(window->errorLabel()->text().isEmpty());
        EXPECT_TRUE(inView(window->errorLabel()));
        EXPECT_TRUE(inView(forward));
    }
}

TEST_F(WelcomeWindowControllerTest, ProgramWindowsMakeEachWindowOnceAndStopItsRecording) {
    int made = 0;
    ProgramWindows windows({[&] {
                                ++made;
                                return std::make_unique<WelcomeWindowController>(
                                    WelcomeFlow::Dependencies{settings,
                                                              permissions,
                                                              std::make_shared<LoginItem>(),
                                                              [] { return false; },
                                                              {},
                                                              {},
                                                              {},
                                                              false,
                                                              {}});
                            },
                            {},
                            {}});
    windows.stopShortcutRecording();  // nothing made yet: nothing to stop
    windows.showWelcome();
    windows.showWelcome();
    EXPECT_EQ(made, 1);
    std::vector<bool> states;
    windows.welcome().forwardRecorder()->recorder().setRecordingStateHandler(
        [&](bool recording) { states.push_back(recording); });
    windows.welcome().forwardRecorder()->click();
    windows.stopShortcutRecording();
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace welcomewindow_test
}  // namespace vorsett
