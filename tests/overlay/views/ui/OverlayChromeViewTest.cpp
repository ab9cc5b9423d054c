#include "overlay/views/ui/OverlayChromeView.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QStyleHints>
#include <algorithm>

#include "overlay/theme/ColorArithmetic.h"
#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/views/FakeTextMeasurer.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/Strings.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "support/ColorProbes.h"
#include "support/PaintCounter.h"
#include "support/SessionWindows.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

using test::window;

using test::withState;

class OverlayChromeViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        OverlaySymbolImages::purge();
        OverlayThemeCache::purge();
        panelOwner_ = std::make_unique<QWidget>();
        panelOwner_->resize(900, 700);
        chrome_ = new OverlayChromeView(panelOwner_.get());
        chrome_->resize(900, 700);
        chrome_->searchDidRequest = [this] { events_.push_back("search"); };
        chrome_->searchDidChange = [this](const std::string& text) {
            events_.push_back("change:" + text);
        };
        chrome_->searchClearDidRequest = [this] { events_.push_back("clear"); };
        chrome_->scopeBackDidRequest = [this] { events_.push_back("back"); };
        chrome_->cancelDidRequest = [this] { events_.push_back("cancel"); };
        chrome_->openDidRequest = [this] { events_.push_back("open"); };
        chrome_->rowsDidRequest = [this] { events_.push_back("rows"); };
        chrome_->confirmDidRequest = [this] { events_.push_back("confirm"); };
        chrome_->menuDidRequest = [this](const Rect&) { events_.push_back("menu"); };
    }
    void TearDown() override {
        panelOwner_.reset();
        OverlaySymbolImages::purge();
    }

    // Runs `work` as the main queue does in the program.
    void onMain(const std::function<void()>& work) {
        runtime_->mainQueue()->async(work);
        runtime_->runUntilIdle();
    }

    SwitcherContentViewModel model(bool searching, bool scoped, bool secure = false) {
        SwitcherContentViewModel m;
        m.geometry.listWidth = 720;
        m.geometry.previewWidth = 396;
        m.geometry.rowCount = 9;
        m.targets = {makeWindowTarget(window(1, 1, "doc", "Editor", "org.editor"))};
        m.isSearching = searching;
        m.secureInputEnabled = secure;
        m.overlaySearchShortcut = KeyboardShortcut(3, ModifierFlags::command, "F");
        m.scopeApplicationCounts = ApplicationWindowCounts{2, 0};
        if (scoped) {
            m.breadcrumbTitles = {"Editor"};
            if (searching) {
                m.searchScopePresentation =
                    SearchScopePresentation{"Editor", SearchScopeKind::application};
            }
        }
        return m;
    }

    void apply(const SwitcherContentViewModel& m,
               std::optional<TargetHeaderPresentation> header = std::nullopt) {
        onMain([&] { chrome_->update(m, header, m.overlayLayout(), std::nullopt); });
    }

    bool forward(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 const QString& text = QString()) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
        bool handled = false;
        onMain([&] { handled = chrome_->handleSearchKeyDown(&event); });
        return handled;
    }

    std::shared_ptr<VirtualRuntime> runtime_ = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installRuntime_{runtime_};
    ScopedFakeTextMeasurer measurer_;
    ScopedInstall<SymbolImageSource> symbols_{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> system_{std::make_shared<StandardSystemAppearance>()};
    std::shared_ptr<RecordingAccessibilityAnnouncer> announcer_ =
        std::make_shared<RecordingAccessibilityAnnouncer>();
    ScopedInstall<AccessibilityAnnouncer> installAnnouncer_{announcer_};
    std::unique_ptr<QWidget> panelOwner_;
    OverlayChromeView* chrome_ = nullptr;
    std::vector<std::string> events_;
};

// back, root symbol, scope title, counts, search button, field, close, clear,
// Secure Input title, menu
using Shown = std::array<bool, 10>;

Shown shownParts(const OverlayChromeView& c) {
    return {!c.backButton()->isHidden(),       !c.scopeSymbol()->isHidden(),
            !c.scopeTitle()->isHidden(),       !c.scopeCounts()->isHidden(),
            !c.searchButton()->isHidden(),     !c.searchField()->isHidden(),
            !c.escapeButton()->isHidden(),     !c.clearSearchButton()->isHidden(),
            !c.secureInputTitle()->isHidden(), !c.menuButton()->isHidden()};
}

TEST_F(OverlayChromeViewTest, VisibilityOfTheChromeByState) {
    struct Case {
        const char* name;
        bool searching, scoped, secure;
        std::string query;
        Shown expected;
    };
    const Case cases[] = {
        {"root", false, false, false, "", {0, 1, 1, 0, 1, 0, 0, 0, 0, 1}},
        {"scope", false, true, false, "", {1, 0, 1, 1, 1, 0, 0, 0, 0, 1}},
        {"searching", true, false, false, "ab", {0, 1, 1, 0, 0, 1, 1, 1, 0, 1}},
        {"searching, empty query", true, false, false, "", {0, 1, 1, 0, 0, 1, 1, 0, 0, 1}},
        {"searching a scope", true, true, false, "", {1, 0, 1, 0, 0, 1, 1, 0, 0, 1}},
        {"secure at the root", false, false, true, "", {0, 1, 0, 0, 0, 0, 0, 0, 1, 1}},
        {"secure in a scope", false, true, true, "", {1, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        auto m = model(c.searching, c.scoped, c.secure);
        m.searchQuery = c.query;
        apply(m);
        EXPECT_EQ(shownParts(*chrome_), c.expected) << c.name;
    }
    // A narrow surface has no room for the close button.
    auto narrow = model(true, false);
    narrow.geometry.listWidth = 150;
    apply(narrow);
    EXPECT_TRUE(chrome_->escapeButton()->isHidden());
    EXPECT_FALSE(chrome_->searchField()->isHidden());
}

TEST_F(OverlayChromeViewTest, MenuLabelAndPermissionDot) {
    auto m = model(false, false);
    m.screenRecordingRequired = true;
    apply(m);
    EXPECT_FALSE(chrome_->permissionDot()->isHidden());
    EXPECT_EQ(chrome_->menuButton()->accessibleName().toStdString(),
              localizedString("settings_screen_recording_required"));
    m.screenRecordingRequired = false;
    apply(m);
    EXPECT_TRUE(chrome_->permissionDot()->isHidden());
    EXPECT_EQ(chrome_->menuButton()->toolTip().toStdString(), localizedString("menu_more"));
}

TEST_F(OverlayChromeViewTest, SecureInputNoticeIsAnnouncedOnceWhenItAppears) {
    apply(model(false, false, true));
    apply(model(false, false, true));
    apply(model(false, false, false));
    apply(model(true, false, true));
    const auto said = announcer_->announcements();
    ASSERT_EQ(said.size(), 2u);
    EXPECT_NE(said[1].text.find(localizedString("search_secure_input_fallback")),
              std::string::npos);
}

// The header cascade over list widths. The verbs measure 68 and 98 (compact
// 58 and 98), the chips 90 and 80, the folded chip 22; the header is the list
// width + 98 wide.
TEST_F(OverlayChromeViewTest, HeaderFittingCascadeByWidth) {
    auto& fake = measurer_.measurer();
    fake.setWidth(localizedString("target_open"), 40);
    fake.setWidth(" " + localizedString("footer_child_scope_shortcut"), 10);
    const TargetHeaderVerb rows = TargetHeaderVerb::rows(ApplicationLevel::windows);
    fake.setWidth(targetHeaderVerbTitle(rows), 80);
    fake.setWidth(localizedString("window_state_minimized"), 50);
    fake.setWidth(localizedString("window_state_hidden"), 40);
    fake.setWidth(localizedFormat("overlay_header_more_states", 1), 10);
    const TargetHeaderPresentation header{"doc",
                                          {TargetHeaderText::Window{"Editor", {1, 0}}},
                                          {{"window_state_minimized"}, {"window_state_hidden"}},
                                          {TargetHeaderVerb::open(), rows}};
    struct Case {
        double listWidth;
        bool compactVerbs;
        bool folded;
        bool symbolOnly;
        double padding;
        std::size_t chipsShown;
    };
    const Case cases[] = {{300, false, false, false, 9, 2}, {250, true, false, false, 9, 2},
                          {200, true, true, false, 9, 1},   {150, true, true, true, 9, 1},
                          {100, true, true, true, 4, 1},    {80, true, false, true, 4, 0}};
    const std::string states =
        localizedString("window_state_minimized") + ", " + localizedString("window_state_hidden");
    for (const auto& c : cases) {
        auto m = model(false, false);
        m.geometry.listWidth = c.listWidth;
        apply(m, header);
        ASSERT_TRUE(chrome_->headerLayout()) << c.listWidth;
        const auto& layout = *chrome_->headerLayout();
        EXPECT_EQ(chrome_->openButton()->keyOnly, c.compactVerbs) << c.listWidth;
        EXPECT_EQ(layout.compactVerbSidePadding, c.padding) << c.listWidth;
        EXPECT_EQ(!chrome_->foldedChip()->isHidden(), c.folded) << c.listWidth;
        std::size_t shown = 0;
        for (auto* chip : chrome_->chips()) {
            if (!chip->isHidden()) {
                ++shown;
                EXPECT_EQ(chip->isSymbolOnly, c.symbolOnly) << c.listWidth;
            }
        }
        EXPECT_EQ(shown, c.chipsShown) << c.listWidth;
        if (c.folded) {
            EXPECT_EQ(chrome_->foldedChip()->accessibleName().toStdString(),
                      localizedFormat("overlay_header_more_states_accessibility", 1,
                                      localizedString("window_state_hidden")));
        }
        // Dropped states are spoken with the title.
        const std::string title = chrome_->targetTitle()->accessibleName().toStdString();
        EXPECT_EQ(title.find(states) != std::string::npos, c.chipsShown == 0) << c.listWidth;
        EXPECT_NE(chrome_->accessibilityLabel().toStdString().find(states), std::string::npos);
    }
    // Chip views are reused: back to one state hides the second without removing it.
    auto one = header;
    one.stateChips.resize(1);
    apply(model(false, false), one);
    ASSERT_EQ(chrome_->chips().size(), 2u);
    EXPECT_TRUE(chrome_->chips()[1]->isHidden());
}

TEST_F(OverlayChromeViewTest, ForwardedKeysEditTheFieldAndStepOutOfTheScope) {
    panelOwner_->show();
    auto m = model(true, true);
    apply(m);
    onMain([&] { chrome_->focusSearchField(); });
    ASSERT_EQ(panelOwner_->focusWidget(), chrome_->searchField());
    EXPECT_TRUE(chrome_->searchFocusRingVisible());

    EXPECT_TRUE(forward(Qt::Key_Backspace));
    EXPECT_TRUE(forward(Qt::Key_Left));
    EXPECT_TRUE(forward(Qt::Key_Delete));
    EXPECT_EQ(events_, (std::vector<std::string>{"back", "back", "back"}))
        << "an empty field steps out";
    events_.clear();
    EXPECT_TRUE(forward(Qt::Key_Backspace, Qt::ShiftModifier));
    EXPECT_TRUE(forward(Qt::Key_Left, Qt::ControlModifier));
    EXPECT_TRUE(events_.empty()) << "with a modifier the field edits";

    EXPECT_TRUE(forward(Qt::Key_A, Qt::NoModifier, "a"));
    EXPECT_TRUE(forward(Qt::Key_B, Qt::NoModifier, "b"));
    EXPECT_EQ(chrome_->searchField()->text(), "ab");
    EXPECT_EQ(events_, (std::vector<std::string>{"change:a", "change:ab"}));
    events_.clear();
    EXPECT_TRUE(forward(Qt::Key_Backspace));
    EXPECT_EQ(chrome_->searchField()->text(), "a");
    EXPECT_EQ(events_, (std::vector<std::string>{"change:a"})) << "text is deleted, no step out";

    // Undo and redo reach the field's own editor.
    EXPECT_TRUE(forward(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(chrome_->searchField()->text(), "ab");
    EXPECT_TRUE(forward(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(chrome_->searchField()->text(), "a");
    EXPECT_FALSE(chrome_->bufferedSearchEventModifierFlags()) << "restored after each key";

    // A composition in progress keeps Backspace in the field.
    chrome_->searchField()->clear();
    QInputMethodEvent compose("k", {});
    QApplication::sendEvent(chrome_->searchField(), &compose);
    events_.clear();
    EXPECT_TRUE(forward(Qt::Key_Backspace));
    EXPECT_TRUE(forward(Qt::Key_Return));
    EXPECT_TRUE(events_.empty()) << "Return commits the composition, not the search";
    QInputMethodEvent commit;
    commit.setCommitString(QString());
    QApplication::sendEvent(chrome_->searchField(), &commit);

    EXPECT_TRUE(forward(Qt::Key_Return));
    ASSERT_FALSE(events_.empty());
    EXPECT_EQ(events_.back(), "confirm");
    EXPECT_TRUE(forward(Qt::Key_Enter));
    EXPECT_EQ(events_.back(), "confirm");
    EXPECT_TRUE(forward(Qt::Key_Escape));
    EXPECT_EQ(events_.back(), "cancel");
}

TEST_F(OverlayChromeViewTest, KeysTypedIntoTheFieldCarryTheirOwnModifierFlags) {
    panelOwner_->show();
    apply(model(true, true));
    onMain([&] { chrome_->focusSearchField(); });
    ASSERT_FALSE(chrome_->bufferedSearchEventModifierFlags());
    QKeyEvent shifted(QEvent::KeyPress, Qt::Key_Backspace, Qt::ShiftModifier);
    QApplication::sendEvent(chrome_->searchField(), &shifted);
    EXPECT_TRUE(events_.empty()) << "a modified key edits the field";
    QKeyEvent plain(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
    QApplication::sendEvent(chrome_->searchField(), &plain);
    EXPECT_EQ(events_, (std::vector<std::string>{"back"}));
}

TEST_F(OverlayChromeViewTest, MenuShortcutsOfThePanelComeFirst) {
    panelOwner_->show();
    int undos = 0;
    int redos = 0;
    auto* undo = new QAction("Undo", panelOwner_.get());
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QObject::connect(undo, &QAction::triggered, [&] { ++undos; });
    auto* redo = new QAction("Redo", panelOwner_.get());
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QObject::connect(redo, &QAction::triggered, [&] { ++redos; });
    panelOwner_->addAction(undo);
    panelOwner_->addAction(redo);
    apply(model(true, false));
    onMain([&] { chrome_->focusSearchField(); });

    EXPECT_TRUE(forward(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier));
    EXPECT_EQ(redos, 1);
    EXPECT_EQ(undos, 0) << "the shift state is part of the match";
    EXPECT_TRUE(forward(Qt::Key_Z, Qt::ControlModifier));
    EXPECT_EQ(undos, 1);
    EXPECT_TRUE(forward(Qt::Key_Q, Qt::ControlModifier)) << "no item: the field takes it";
    EXPECT_EQ(undos + redos, 2);
}

TEST_F(OverlayChromeViewTest, KeysAreRefusedUnlessSearchingFreely) {
    panelOwner_->show();
    apply(model(false, true));
    EXPECT_FALSE(forward(Qt::Key_A, Qt::NoModifier, "a")) << "not searching";

    apply(model(true, true, true));
    onMain([&] { chrome_->focusSearchField(); });
    EXPECT_NE(panelOwner_->focusWidget(), chrome_->searchField()) << "no focus under Secure Input";
    EXPECT_FALSE(forward(Qt::Key_A, Qt::NoModifier, "a"));

    // Left on an empty field at the root is the field's.
    apply(model(true, false));
    onMain([&] { chrome_->focusSearchField(); });
    EXPECT_TRUE(forward(Qt::Key_Left));
    EXPECT_TRUE(events_.empty());
}

TEST_F(OverlayChromeViewTest, AnEqualQueryLeavesTheInsertionPoint) {
    auto m = model(true, false);
    m.searchQuery = "abc";
    apply(m);
    chrome_->searchField()->setCursorPosition(1);
    apply(m);
    EXPECT_EQ(chrome_->searchField()->cursorPosition(), 1);
    m.searchQuery = "abcd";
    apply(m);
    EXPECT_EQ(chrome_->searchField()->text(), "abcd");
}

TEST_F(OverlayChromeViewTest, ALongScopeTitleIsCutShortWithinItsToken) {
    const std::string name = "Vorsett_gtk_fixture_with_a_class_name_longer_than_any_token";
    auto m = model(false, true);
    m.breadcrumbTitles = {name};
    for (const auto& [width, cutShort] : {std::pair{60.0, false}, std::pair{4000.0, true}}) {
        SCOPED_TRACE(width);
        measurer_.measurer().setWidth(name, width);
        apply(m);
        const QLabel* title = chrome_->scopeTitle();
        const QString shown = title->text();
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), cutShort);
        EXPECT_EQ(shown == QString::fromStdString(name), !cutShort);
        if (cutShort) {
            EXPECT_LE(QFontMetricsF(title->font()).horizontalAdvance(shown), title->width());
        }
        EXPECT_EQ(title->toolTip().toStdString(), name) << "the whole name stays at hand";
        EXPECT_EQ(title->accessibleName().toStdString(), name);
    }
}

// A header title longer than its room ends in an ellipsis, so that it does
// not look whole; the tooltip and the spoken title keep it whole.
TEST_F(OverlayChromeViewTest, ALongHeaderTitleEndsInAnEllipsis) {
    std::string longTitle = "A report on the state of every window of the desktop";
    for (int more = 0; more < 4; ++more) {
        longTitle += ", and then of every window of the desktop once more";
    }
    for (const auto& [title, width, cutShort] :
         {std::tuple{std::string("Notes"), 40.0, false}, std::tuple{longTitle, 4000.0, true}}) {
        SCOPED_TRACE(width);
        measurer_.measurer().setWidth(title, width);
        const TargetHeaderPresentation header{
            title, {TargetHeaderText::Window{"Editor", {1, 0}}}, {}, {TargetHeaderVerb::open()}};
        apply(model(false, false), header);
        const QLabel* label = chrome_->targetTitle();
        const QString shown = label->text();
        EXPECT_EQ(shown.endsWith(QChar(0x2026)), cutShort);
        EXPECT_EQ(shown == QString::fromStdString(title), !cutShort);
        if (cutShort) {
            EXPECT_GT(shown.size(), 10) << "more than the ellipsis";
            EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(shown), label->width());
        }
        EXPECT_EQ(label->toolTip().toStdString(), title);
        EXPECT_NE(label->accessibleName().toStdString().find(title), std::string::npos);
    }
}

// A target without an icon of its own (an installed application found in
// search) shows the placeholder in the header, as its row does.
TEST_F(OverlayChromeViewTest, AHeaderWithoutAnIconShowsThePlaceholder) {
    const TargetHeaderPresentation header{
        "Quillwort", {TargetHeaderText::Window{"Editor", {1, 0}}}, {}, {}};
    apply(model(false, false), header);
    EXPECT_FALSE(chrome_->targetIcon()->isHidden());
    EXPECT_NE(chrome_->targetIcon()->sourceImage, nullptr);
}

TEST_F(OverlayChromeViewTest, HitTesting) {
    const auto center = [](const QWidget* w) {
        const QRect g = w->geometry();
        return Point{g.center().x() + 0.5, g.center().y() + 0.5};
    };
    TargetHeaderPresentation header{
        "doc", {TargetHeaderText::ScopedWindow{1}}, {{"window_state_hidden"}}, {}};
    apply(model(false, false), header);
    // Browsing: every point of the surface, also over its title, asks for a search.
    EXPECT_EQ(chrome_->hitTest(center(chrome_->scopeTitle())), chrome_->searchSurface());
    EXPECT_EQ(chrome_->hitTest(center(chrome_->searchButton())), chrome_->searchSurface());
    EXPECT_EQ(chrome_->hitTest(center(chrome_->menuButton())), chrome_->menuButton());
    EXPECT_EQ(chrome_->hitTest(center(chrome_->targetTitle())), nullptr) << "falls to the list";
    EXPECT_EQ(chrome_->hitTest(center(chrome_->chips()[0])), nullptr);
    EXPECT_EQ(chrome_->hitTest({5, 300}), nullptr);
    auto frames = chrome_->interactiveControlFrames();
    EXPECT_EQ(frames.back(),
              Rect(chrome_->searchSurface()->x(), chrome_->searchSurface()->y(),
                   chrome_->searchSurface()->width(), chrome_->searchSurface()->height()));
    EXPECT_EQ(frames.size(), 3u) << "search button, menu, then the surface; back is hidden";

    auto searching = model(true, true);
    searching.searchQuery = "x";
    apply(searching, header);
    EXPECT_EQ(chrome_->hitTest(center(chrome_->searchField())), chrome_->searchField());
    EXPECT_EQ(chrome_->hitTest(center(chrome_->clearSearchButton())), chrome_->clearSearchButton());
    EXPECT_EQ(chrome_->hitTest(center(chrome_->scopeTitle())), chrome_->searchSurface())
        << "left of the field the surface still takes it";
    EXPECT_EQ(chrome_->hitTest(center(chrome_->backButton())), chrome_->backButton());

    searching.secureInputEnabled = true;
    apply(searching, header);
    EXPECT_EQ(chrome_->hitTest(center(chrome_->searchField())), chrome_->searchSurface());

    // A click on the surface while searching brings focus back into the field.
    panelOwner_->show();
    searching.secureInputEnabled = false;
    apply(searching, header);
    events_.clear();
    onMain([&] { chrome_->searchSurface()->searchRequested(); });
    EXPECT_TRUE(events_.empty());
    EXPECT_EQ(panelOwner_->focusWidget(), chrome_->searchField());
}

TEST_F(OverlayChromeViewTest, ActionsReportTheirIntents) {
    onMain([&] {
        chrome_->requestMenu();  // not in a window: nothing
    });
    EXPECT_TRUE(events_.empty());
    panelOwner_->show();
    apply(model(true, false));
    onMain([&] {
        chrome_->goBack();
        chrome_->requestSearch();
        chrome_->requestCancel();
        chrome_->requestOpen();
        chrome_->requestRows();
        chrome_->requestMenu();
    });
    EXPECT_EQ(events_,
              (std::vector<std::string>{"back", "search", "cancel", "open", "rows", "menu"}));
    chrome_->searchClearDidRequest = nullptr;
    onMain([&] { chrome_->requestClearSearch(); });
    EXPECT_EQ(panelOwner_->focusWidget(), chrome_->searchField())
        << "focus moves without a callback";
}

std::vector<QString> names(const std::vector<QWidget*>& widgets) {
    std::vector<QString> result;
    for (QWidget* widget : widgets) {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(widget);
        result.push_back(element != nullptr ? element->text(QAccessible::Name) : "<none>");
    }
    return result;
}

TEST_F(OverlayChromeViewTest, AccessibilityElementsAndLabels) {
    panelOwner_->show();
    TargetHeaderPresentation header{"doc",
                                    {TargetHeaderText::ScopedWindow{2}},
                                    {{"window_state_hidden"}},
                                    {TargetHeaderVerb::open()}};
    apply(model(false, false), header);
    const QString allWindows = QString::fromStdString(localizedString("all_windows"));
    auto bar = names(chrome_->barAccessibilityElements());
    ASSERT_EQ(bar.size(), 3u);
    EXPECT_EQ(bar[0], allWindows);
    EXPECT_EQ(bar[1].toStdString(), localizedString("footer_search_action") + " Alt+F");
    EXPECT_EQ(bar[2].toStdString(), localizedString("menu_more"));

    auto headerNames = names(chrome_->headerAccessibilityElements());
    ASSERT_EQ(headerNames.size(), 4u) << "title, subtitle, one chip, open";
    EXPECT_EQ(headerNames[1].toStdString(), localizedFormat("window_ordinal", 2));
    EXPECT_EQ(headerNames[2].toStdString(), localizedString("window_state_hidden"));

    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(chrome_);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->childCount(), 7);
    EXPECT_EQ(group->child(0)->text(QAccessible::Name), allWindows);
    EXPECT_EQ(group->indexOfChild(group->child(3)), 3);
    EXPECT_EQ(group->text(QAccessible::Name).toStdString(),
              localizedFormat("overlay_header_states_accessibility", "doc",
                              localizedString("window_state_hidden")));

    apply(model(true, true, true), header);
    bar = names(chrome_->barAccessibilityElements());
    ASSERT_EQ(bar.size(), 4u) << "back, the notice's title and message, menu";
    EXPECT_EQ(bar[0].toStdString(), localizedFormat("footer_parent_scope_tooltip", "Editor"));
    EXPECT_EQ(bar[3].toStdString(), localizedString("menu_more"));
}

TEST_F(OverlayChromeViewTest, ResetEmptiesTheHeaderAndField) {
    panelOwner_->show();
    auto m = model(true, false);
    m.searchQuery = "abc";
    TargetHeaderPresentation header{"doc", {TargetHeaderText::ScopedWindow{1}}, {}, {}};
    apply(m, header);
    onMain([&] { chrome_->focusSearchField(); });
    chrome_->searchAccessibilitySharedFocusElement = panelOwner_.get();
    chrome_->shareSearchAccessibilityFocus();
    EXPECT_EQ(chrome_->searchSharedFocusElements().size(), 1u);
    onMain([&] { chrome_->refreshHeaderAndSearchState(); });
    EXPECT_FALSE(chrome_->model());
    EXPECT_FALSE(chrome_->headerLayout());
    EXPECT_TRUE(chrome_->tokens()) << "the last tokens stay";
    EXPECT_TRUE(chrome_->searchField()->text().isEmpty());
    EXPECT_TRUE(chrome_->searchSharedFocusElements().empty());
    EXPECT_FALSE(chrome_->searchFocusRingVisible());
    EXPECT_TRUE(chrome_->targetIcon()->isHidden());
    EXPECT_TRUE(chrome_->accessibilityLabel().isEmpty());
    EXPECT_TRUE(chrome_->targetTitle()->accessibleName().isEmpty());
}

TEST_F(OverlayChromeViewTest, FadedIconAndGhost) {
    auto m = model(false, false);
    m.targets = {makeWindowTarget(
        withState(window(1, 1, "doc", "Editor", "org.editor"), WindowState::minimized()))};
    TargetHeaderPresentation header{
        "doc", {TargetHeaderText::ScopedWindow{1}}, {}, {TargetHeaderVerb::open()}};
    onMain([&] { chrome_->update(m, header, m.overlayLayout(), Color::rgb8(200, 0, 0, 0.8)); });
    EXPECT_EQ(chrome_->targetIconOpacity(), 0.5);
    EXPECT_FALSE(chrome_->targetGhost()->isHidden());
    EXPECT_DOUBLE_EQ(chrome_->targetGhost()->fill()->alpha, 0.4);
    EXPECT_TRUE(chrome_->targetGhost()->mask()) << "only the strip above a faded icon shows";

    m.appearanceEnvironment = OverlayAppearanceEnvironment{};
    m.appearanceEnvironment->increaseContrast = true;
    onMain([&] { chrome_->update(m, header, m.overlayLayout(), Color::rgb8(200, 0, 0, 0.8)); });
    EXPECT_EQ(chrome_->targetIconOpacity(), 1);
    EXPECT_FALSE(chrome_->targetGhost()->mask());
    m.isSearching = true;
    onMain([&] { chrome_->update(m, header, m.overlayLayout(), Color::rgb8(200, 0, 0, 0.8)); });
    EXPECT_TRUE(chrome_->targetGhost()->isHidden());
    EXPECT_TRUE(chrome_->openButton()->isHidden());
}

// The native theme's buttons stand on a faint shadow that drops 1 pt below
// them; the mist theme's buttons have none.
TEST_F(OverlayChromeViewTest, NativeButtonsCastASoftShadowBelowThem) {
    for (OverlayTheme theme : {OverlayTheme::mist, OverlayTheme::native}) {
        SwitcherContentViewModel m = model(false, false);
        m.theme = theme;
        apply(m);
        QImage image;
        QRect frame;
        onMain([&] {
            QPalette white = panelOwner_->palette();
            white.setColor(QPalette::Window, Qt::white);
            panelOwner_->setPalette(white);
            panelOwner_->setAutoFillBackground(true);
            frame = chrome_->menuButton()->geometry();
            image = panelOwner_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        });
        ASSERT_FALSE(frame.isEmpty());
        // The darkest pixel of the two rows under the button, and a row well
        // clear of it.
        int under = 255;
        int clear = 255;
        for (int x = frame.left(); x <= frame.right(); ++x) {
            for (int y : {frame.bottom() + 1, frame.bottom() + 2}) {
                under = std::min(under, image.pixelColor(x, y).lightness());
            }
            clear = std::min(clear, image.pixelColor(x, frame.bottom() + 9).lightness());
        }
        EXPECT_EQ(clear, 255);
        if (theme == OverlayTheme::native) {
            ASSERT_TRUE(chrome_->menuButton()->shadow());
            EXPECT_LE(under, 240) << "a shadow under the button";
            EXPECT_GE(under, 200) << "a faint one";
        } else {
            EXPECT_FALSE(chrome_->menuButton()->shadow());
            EXPECT_EQ(under, 255) << "no shadow";
        }
    }
}

// The field's caret takes the theme's caret colour and its placeholder the
// secondary text colour, in light and dark.
TEST_F(OverlayChromeViewTest, SearchFieldCaretAndPlaceholderTakeTheirColours) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        SwitcherContentViewModel m = model(true, false);
        m.appearanceEnvironment = OverlayAppearanceEnvironment{};
        m.appearanceEnvironment->isDark = dark;
        m.appearanceEnvironment->accentColor = Color::rgb8(230, 40, 120);
        const OverlayThemeTokens tokens =
            OverlayThemeCache::tokens(m.theme, *m.appearanceEnvironment);
        panelOwner_->show();
        panelOwner_->activateWindow();
        settle();
        apply(m);
        onMain([&] { chrome_->focusSearchField(); });
        OverlaySearchField* field = chrome_->searchField();
        ASSERT_TRUE(field->hasFocus());
        ASSERT_TRUE(field->text().isEmpty());
        EXPECT_TRUE(field->caretShown()) << "shown as editing begins";
        EXPECT_EQ(field->caretColor(), tokens.searchCaret);

        QImage image;
        QRect frame;
        onMain([&] {
            QPalette backdrop = panelOwner_->palette();
            backdrop.setColor(QPalette::Window, dark ? Qt::black : Qt::white);
            panelOwner_->setPalette(backdrop);
            panelOwner_->setAutoFillBackground(true);
            frame = QRect(field->mapTo(panelOwner_.get(), QPoint(0, 0)), field->size());
            image = panelOwner_->grab().toImage().convertToFormat(QImage::Format_RGB32);
        });
        ASSERT_FALSE(frame.isEmpty());
        // The field's empty right end shows the surface it stands on.
        const Color surface =
            fromQColor(QColor(image.pixel(frame.right() - 2, frame.center().y())));
        const Color caret = compositedColor(tokens.searchCaret, surface);
        const Color placeholder = compositedColor(tokens.secondaryText, surface);
        int caretPixels = 0;
        double strongestInk = 0;
        Color strongest = surface;
        for (int y = frame.top(); y <= frame.bottom(); ++y) {
            for (int x = frame.left(); x <= frame.right(); ++x) {
                const Color pixel = fromQColor(QColor(image.pixel(x, y)));
                if (near(pixel, caret, 4.0 / 255)) {
                    ++caretPixels;
                    continue;
                }
                const double ink = std::abs(pixel.red - surface.red) +
                                   std::abs(pixel.green - surface.green) +
                                   std::abs(pixel.blue - surface.blue);
                if (ink > strongestInk) {
                    strongestInk = ink;
                    strongest = pixel;
                }
            }
        }
        EXPECT_GE(caretPixels, 10) << "a caret line in " << describe(tokens.searchCaret);
        // The placeholder's most inked pixel is its colour over the surface.
        EXPECT_TRUE(near(strongest, placeholder, 10.0 / 255))
            << describe(strongest) << " for " << describe(placeholder);
    }
}

// The caret blinks while the field has focus, shows again at once after a
// keystroke and is gone when focus leaves.
TEST_F(OverlayChromeViewTest, TheCaretBlinksAndTypingShowsItAgain) {
    const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
    if (flashTime <= 0) {
        GTEST_SKIP() << "the platform asks for a steady caret";
    }
    const double half = flashTime / 2000.0;
    panelOwner_->show();
    panelOwner_->activateWindow();
    settle();
    apply(model(true, false));
    onMain([&] { chrome_->focusSearchField(); });
    OverlaySearchField* field = chrome_->searchField();
    ASSERT_TRUE(field->hasFocus());
    EXPECT_TRUE(field->caretShown());
    runtime_->advance(half);
    EXPECT_FALSE(field->caretShown());
    runtime_->advance(half);
    EXPECT_TRUE(field->caretShown());
    runtime_->advance(half);
    ASSERT_FALSE(field->caretShown());
    EXPECT_TRUE(forward(Qt::Key_A, Qt::NoModifier, "a"));
    EXPECT_TRUE(field->caretShown()) << "typing shows the caret";
    runtime_->advance(half * 0.9);
    EXPECT_TRUE(field->caretShown()) << "and starts its blink over";

    onMain([&] { field->clearFocus(); });
    EXPECT_FALSE(field->caretShown());
    runtime_->advance(half * 3);
    EXPECT_FALSE(field->caretShown()) << "no blinking without focus";
}

}  // namespace
}  // namespace vorsett
