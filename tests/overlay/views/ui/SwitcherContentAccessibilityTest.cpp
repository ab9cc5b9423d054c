#include "overlay/views/ui/SwitcherContentAccessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <string>
#include <vector>

#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/views/ContentTexts.h"
#include "overlay/views/FakeTextMeasurer.h"
#include "overlay/views/ui/SwitcherAccessibleElements.h"
#include "overlay/views/ui/SwitcherContentInputTestHost.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "support/ContentViewSamples.h"

namespace vorsett {

// Catches the tree's notifications, which the offscreen platform would drop.
struct SwitcherContentAccessibilityTestApi {
    static void listen(SwitcherContentAccessibility& tree,
                       std::function<void(QAccessibleEvent&)> listener) {
        tree.notify_ = std::move(listener);
    }
};

namespace {

using namespace vorsett::test;

class SwitcherContentAccessibilityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        OverlaySymbolImages::purge();
        OverlayThemeCache::purge();
        onMain([&] {
            view_ = std::make_unique<SwitcherContentInputTestHost>();
            view_->windowDidClick = [this](std::int64_t row) {
                events_.push_back("click " + std::to_string(row));
            };
            view_->rowScrollToVisibleDidRequest = [this](std::int64_t row) {
                events_.push_back("scroll to " + std::to_string(row));
            };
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
    void apply(const SwitcherContentViewModel& m, bool valueChanged = true) {
        onMain([&] { view_->apply(m, valueChanged); });
    }
    QAccessibleInterface* list() { return QAccessible::queryAccessibleInterface(view_.get()); }
    std::vector<QAccessibleInterface*> children() {
        std::vector<QAccessibleInterface*> result;
        onMain([&] {
            QAccessibleInterface* element = list();
            for (int i = 0; i < element->childCount(); ++i) {
                result.push_back(element->child(i));
            }
        });
        return result;
    }
    // The row elements among the list's children, in order.
    std::vector<SwitcherAccessibleRow*> rows() {
        std::vector<SwitcherAccessibleRow*> result;
        for (QAccessibleInterface* child : children()) {
            if (auto* row = dynamic_cast<SwitcherAccessibleRow*>(child)) {
                result.push_back(row);
            }
        }
        return result;
    }
    std::vector<QAccessibleInterface*> interfacesOf(const std::vector<QWidget*>& widgets) {
        std::vector<QAccessibleInterface*> result;
        for (QWidget* widget : widgets) {
            result.push_back(QAccessible::queryAccessibleInterface(widget));
        }
        return result;
    }

    std::shared_ptr<VirtualRuntime> runtime_ = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installRuntime_{runtime_};
    ScopedFakeTextMeasurer measurer_;
    ScopedInstall<SymbolImageSource> symbols_{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> system_{std::make_shared<StandardSystemAppearance>()};
    std::unique_ptr<SwitcherContentInputTestHost> view_;
    std::vector<std::string> events_;
};

TEST_F(SwitcherContentAccessibilityTest, TreeIsBuiltOnceAClientReadsAndThenAtEveryApply) {
    SwitcherContentAccessibility& tree = view_->accessibility();
    apply(sampleWindowsModel(3, 5));
    apply(sampleWindowsModel(4, 5));
    EXPECT_TRUE(tree.accessibilityElementsNeedUpdate());
    EXPECT_FALSE(tree.accessibilityClientIsReading());
    onMain([&] { EXPECT_EQ(list()->role(), QAccessible::List); });
    EXPECT_FALSE(tree.accessibilityClientIsReading()) << "the role is no reading of the tree";

    EXPECT_EQ(rows().size(), 4u);
    EXPECT_TRUE(tree.accessibilityClientIsReading());
    EXPECT_FALSE(tree.accessibilityElementsNeedUpdate());

    apply(sampleWindowsModel(2, 5));
    EXPECT_FALSE(tree.accessibilityElementsNeedUpdate()) << "rebuilt inside the apply";

    onMain([&] { view_->reset(); });
    EXPECT_FALSE(tree.accessibilityClientIsReading());
    EXPECT_TRUE(tree.accessibilityElementsNeedUpdate());
    apply(sampleWindowsModel(3, 5));
    EXPECT_TRUE(tree.accessibilityElementsNeedUpdate()) << "nobody has read since the reset";
    EXPECT_EQ(rows().size(), 3u);
}

TEST_F(SwitcherContentAccessibilityTest, ReadingWithoutAModelFindsNothing) {
    EXPECT_TRUE(children().empty());
    SwitcherContentAccessibility& tree = view_->accessibility();
    EXPECT_TRUE(tree.accessibilityClientIsReading());
    apply(sampleWindowsModel(2, 5));
    EXPECT_FALSE(tree.accessibilityElementsNeedUpdate())
        << "a client has read, so the first apply builds at once";
}

TEST_F(SwitcherContentAccessibilityTest, ChildrenInOrderWithRolesAndLabels) {
    SwitcherContentViewModel m = sampleWindowsModel(3, 5);
    m.targets.push_back(sampleApplication("Mail", ApplicationTargetSource::runningWithoutWindows));
    m.targets.push_back(sampleApplication("Maps", ApplicationTargetSource::searchResult));
    m.sections = {SwitchTargetSection{SwitchTargetSectionKind::applications(), 3, 2}};
    m.showsRail = true;
    m.showsPreviewColumn = true;
    m.previewFooterState = PreviewFooterState::unavailable;
    m.selectedIndex = 1;
    apply(m);

    const auto all = children();
    std::vector<QAccessibleInterface*> expected =
        interfacesOf(view_->chrome()->barAccessibilityElements());
    ASSERT_FALSE(expected.empty());
    expected.push_back(QAccessible::queryAccessibleInterface(view_->rail()));
    const std::size_t listStart = expected.size();
    const std::size_t headerStart = listStart + 6;
    ASSERT_GE(all.size(), headerStart + 2);
    for (std::size_t i = 0; i < listStart; ++i) {
        EXPECT_EQ(all[i], expected[i]) << "chrome bar, then rail: child " << i;
    }
    const auto header = interfacesOf(view_->chrome()->headerAccessibilityElements());
    ASSERT_EQ(all.size(), headerStart + header.size() + 2);
    for (std::size_t i = 0; i < header.size(); ++i) {
        EXPECT_EQ(all[headerStart + i], header[i]) << "chrome header element " << i;
    }

    struct Expected {
        QAccessible::Role role;
        std::string label;
    };
    const std::vector<Expected> expectedList = {
        {QAccessible::Row, accessibilityLabel(m.targets[0], 0, false, 5, false, &m)},
        {QAccessible::Row, accessibilityLabel(m.targets[1], 1, false, 5, false, &m)},
        {QAccessible::Row, accessibilityLabel(m.targets[2], 2, false, 5, false, &m)},
        {QAccessible::StaticText, sectionLabel(m.sections[0])},
        {QAccessible::Row, accessibilityLabel(m.targets[3], 3, false, 5, false, &m)},
        {QAccessible::Button, accessibilityLabel(m.targets[4], 4, false, 5, false, &m)},
    };
    for (std::size_t i = 0; i < expectedList.size(); ++i) {
        QAccessibleInterface* child = all[listStart + i];
        EXPECT_EQ(child->role(), expectedList[i].role) << "list child " << i;
        EXPECT_EQ(child->text(QAccessible::Name).toStdString(), expectedList[i].label) << i;
        EXPECT_EQ(child->parent(), list()) << i;
    }
    QAccessibleInterface* preview = all[all.size() - 2];
    EXPECT_EQ(preview->role(), QAccessible::Graphic);
    EXPECT_EQ(preview->text(QAccessible::Name).toStdString(),
              previewAccessibilityLabel(m.targets[1]));
    QAccessibleInterface* status = all.back();
    EXPECT_EQ(status->role(), QAccessible::StaticText);
    EXPECT_FALSE(status->text(QAccessible::Name).isEmpty());

    onMain([&] {
        EXPECT_EQ(list()->text(QAccessible::Name), "windows");
        EXPECT_EQ(list()->text(QAccessible::Value), "value");
    });
}

TEST_F(SwitcherContentAccessibilityTest, TabGroupHoldsItsRowsWithTheirScreenFrames) {
    SwitcherContentViewModel m = sampleWindowsModel(5, 5);
    m.sections = {SwitchTargetSection{
        SwitchTargetSectionKind::windowTabs(WindowIdentity{10, 1, {}}, "Project · main"), 0, 4}};
    apply(m);

    const auto all = children();
    QAccessibleInterface* group = nullptr;
    for (QAccessibleInterface* child : all) {
        if (child->role() == QAccessible::Grouping &&
            child->text(QAccessible::Name) == "Project, main") {
            group = child;
        }
    }
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->childCount(), 4);
    const Rect list = m.overlayLayout().listRegionFrame();
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* row = group->child(i);
        EXPECT_EQ(row->parent(), group);
        EXPECT_EQ(std::find(all.begin(), all.end(), row), all.end())
            << "a grouped row is no child of the list";
        const Rect frame = m.rowFrame(i, list).intersection(list);
        const QPoint origin = view_->mapToGlobal(
            QPoint(static_cast<int>(frame.minX()), static_cast<int>(frame.minY())));
        EXPECT_EQ(row->rect(), QRect(origin, QSize(static_cast<int>(frame.width()),
                                                   static_cast<int>(frame.height()))))
            << "rows report their frame through the list view, row " << i;
    }
    EXPECT_EQ(rows().size(), 1u) << "row 4 follows the group";
}

TEST_F(SwitcherContentAccessibilityTest, HighlightedRowIsSelectedAndFocused) {
    SwitcherContentViewModel m = sampleWindowsModel(4, 5);
    m.isSearching = true;
    m.selectedIndex = 1;
    m.hoveredIndex = 3;
    apply(m);
    auto rowElements = rows();
    ASSERT_EQ(rowElements.size(), 4u);
    onMain([&] {
        EXPECT_EQ(list()->role(), QAccessible::Grouping) << "a searching list is a group";
        EXPECT_EQ(list()->focusChild(), rowElements[1]) << "searching: the selection";
        EXPECT_EQ(view_->accessibility().accessibilitySelectedChildren(),
                  (std::vector<QAccessibleInterface*>{rowElements[1]}));
        EXPECT_TRUE(rowElements[1]->state().focused && rowElements[1]->state().selected);
        EXPECT_FALSE(rowElements[3]->state().focused || rowElements[3]->state().selected);
    });

    m.isSearching = false;
    apply(m);
    onMain([&] {
        EXPECT_EQ(list()->role(), QAccessible::List);
        EXPECT_EQ(list()->focusChild(), rowElements[3]) << "not searching: the hovered row";
    });

    apply(sampleWindowsModel(0, 5));
    onMain([&] {
        EXPECT_EQ(list()->focusChild(), list()) << "no row: the list itself";
        EXPECT_TRUE(view_->accessibility().accessibilitySelectedChildren().empty());
    });
}

TEST_F(SwitcherContentAccessibilityTest, RowElementsAreKeptByTargetIdentity) {
    SwitcherContentViewModel m = sampleWindowsModel(3, 5);
    apply(m);
    const auto before = rows();
    std::swap(m.targets[0], m.targets[2]);
    m.targets.pop_back();  // the former first window is gone
    apply(m);
    const auto after = rows();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0], before[2]) << "the same element follows its window to a new place";
    EXPECT_EQ(after[1], before[1]);
    EXPECT_EQ(after[0]->text(QAccessible::Name).toStdString(),
              accessibilityLabel(m.targets[0], 0, false, 2, false, &m));
}

TEST_F(SwitcherContentAccessibilityTest, PressAndScrollToVisibleReachTheCallbacks) {
    apply(sampleWindowsModel(3, 5));
    SwitcherAccessibleRow* row = rows()[2];
    QAccessibleActionInterface* actions = row->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_EQ(actions->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(),
                           SwitcherAccessibleRow::scrollToVisibleAction()}));
    onMain([&] {
        actions->doAction(QAccessibleActionInterface::pressAction());
        actions->doAction(SwitcherAccessibleRow::scrollToVisibleAction());
        EXPECT_TRUE(row->accessibilityPerformPress());
        EXPECT_FALSE(row->accessibilityPerformAction("showMenu"));
    });
    EXPECT_EQ(events_, (std::vector<std::string>{"click 2", "scroll to 2", "click 2"}));
}

// A press used to answer success whatever happened; it now answers whether it
// reached the list's owner.
TEST_F(SwitcherContentAccessibilityTest, PressAnswersWhetherItDidSomething) {
    apply(sampleWindowsModel(3, 5));
    SwitcherAccessibleRow* row = rows()[0];
    onMain([&] {
        view_->windowDidClick = nullptr;
        EXPECT_FALSE(row->accessibilityPerformPress()) << "nobody listens";
        view_->rowScrollToVisibleDidRequest = nullptr;
        EXPECT_FALSE(row->accessibilityPerformScrollToVisible());
    });
    const std::function<bool()> press = row->press;
    onMain([&] { view_.reset(); });
    bool answered = true;
    onMain([&] { answered = press(); });
    EXPECT_FALSE(answered) << "the list view is gone";
    EXPECT_TRUE(events_.empty());
}

TEST_F(SwitcherContentAccessibilityTest, FocusedRowIsAnnouncedWhenTheValueChanges) {
    std::vector<std::pair<QAccessible::Event, QAccessibleInterface*>> seen;
    SwitcherContentAccessibilityTestApi::listen(
        view_->accessibility(), [&](QAccessibleEvent& event) {
            seen.emplace_back(event.type(), event.accessibleInterface());
        });
    SwitcherContentViewModel m = sampleWindowsModel(3, 5);
    apply(m);
    EXPECT_TRUE(seen.empty()) << "no client reads: nothing to focus";
    const auto rowElements = rows();
    m.selectedIndex = 2;
    apply(m, true);
    apply(m, false);
    onMain([&] {
        view_->accessibility().postValueChanged();
        view_->accessibility().postSelectedChildrenChanged();
    });

    QAccessibleInterface* listElement = QAccessible::queryAccessibleInterface(view_.get());
    EXPECT_EQ(seen, (std::vector<std::pair<QAccessible::Event, QAccessibleInterface*>>{
                        {QAccessible::Focus, rowElements[2]},
                        {QAccessible::ValueChanged, listElement},
                        {QAccessible::SelectionWithin, listElement}}))
        << "focus only when the value changed";
}

TEST_F(SwitcherContentAccessibilityTest, RowsOfOneTargetEachHaveAnElement) {
    SwitcherContentViewModel m = sampleWindowsModel(2, 5);
    m.targets.push_back(m.targets[0]);
    apply(m);
    const auto rowElements = rows();
    ASSERT_EQ(rowElements.size(), 3u);
    EXPECT_NE(rowElements[0], rowElements[2]);
    onMain([&] {
        EXPECT_TRUE(rowElements[2]->accessibilityPerformPress());
        EXPECT_TRUE(rowElements[0]->accessibilityPerformPress());
    });
    EXPECT_EQ(events_, (std::vector<std::string>{"click 2", "click 0"}));
    apply(sampleWindowsModel(2, 5));
    EXPECT_EQ(rows()[0], rowElements[0]) << "the kept element stays; the extra one goes";
}

}  // namespace
}  // namespace vorsett
