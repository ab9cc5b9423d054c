#include "overlay/theme/ui/MistAccessibility.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "overlay/theme/ui/MistBadge.h"
#include "overlay/theme/ui/MistFillView.h"
#include "overlay/theme/ui/MistOverlayMiniatureView.h"
#include "overlay/theme/ui/MistStartButton.h"
#include "overlay/theme/ui/MistStepView.h"
#include "overlay/theme/ui/MistSwitch.h"
#include "overlay/theme/ui/MistVerbButton.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"

namespace vorsett {
namespace {

class MistAccessibilityTest : public testing::Test {
  protected:
    void SetUp() override { ensureQtApplication(); }

    static QAccessibleInterface* accessible(QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget);
    }

    // Every interface reachable from `root` through the children it exposes.
    static void walk(QAccessibleInterface* root,
                     const std::function<void(QAccessibleInterface*)>& visit) {
        visit(root);
        for (int i = 0; i < root->childCount(); ++i) {
            if (QAccessibleInterface* child = root->child(i)) {
                walk(child, visit);
            }
        }
    }

    ScopedInstall<SymbolImageSource> symbols_{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> system_{std::make_shared<StandardSystemAppearance>()};
};

TEST_F(MistAccessibilityTest, ButtonsArePushButtonsNamedByTheirTitle) {
    MistVerbButton verb("Quit", std::string("xmark"));
    MistStartButton start("Continue", true);
    for (QWidget* button : {static_cast<QWidget*>(&verb), static_cast<QWidget*>(&start)}) {
        QAccessibleInterface* iface = accessible(button);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::PushButton);
        EXPECT_FALSE(iface->state().checkable);
        EXPECT_EQ(iface->childCount(), 0);
    }
    // The symbol after the verb's title is not read.
    EXPECT_EQ(accessible(&verb)->text(QAccessible::Name), "Quit");
    EXPECT_EQ(accessible(&start)->text(QAccessible::Name), "Continue");
    start.setEnabled(false);
    EXPECT_TRUE(accessible(&start)->state().disabled);
}

TEST_F(MistAccessibilityTest, SwitchIsACheckBoxWithItsState) {
    MistSwitch toggle("Launch at login");
    QAccessibleInterface* iface = accessible(&toggle);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::CheckBox);
    EXPECT_EQ(iface->text(QAccessible::Name), "Launch at login");
    EXPECT_TRUE(iface->state().checkable);
    EXPECT_FALSE(iface->state().checked);
    toggle.setChecked(true);
    EXPECT_TRUE(iface->state().checked);
}

TEST_F(MistAccessibilityTest, BadgeIsStaticTextWithoutItsCheckmark) {
    MistBadge badge;
    badge.style = MistBadgeStyle::allowed;
    badge.label()->setText("Allowed");
    QAccessibleInterface* iface = accessible(&badge);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::StaticText);
    EXPECT_EQ(iface->text(QAccessible::Name), "Allowed");
    EXPECT_EQ(iface->childCount(), 0) << "the label is not read a second time";
    // The name follows the text the owner sets later.
    badge.label()->setText("Required");
    EXPECT_EQ(iface->text(QAccessible::Name), "Required");

    QAccessibleInterface* checkmark = accessible(badge.checkmark());
    EXPECT_EQ(checkmark->role(), QAccessible::NoRole);
    EXPECT_TRUE(checkmark->state().invisible);
    EXPECT_TRUE(checkmark->text(QAccessible::Name).isEmpty());
}

TEST_F(MistAccessibilityTest, StepExposesItsHeadingAndControlsButNoDecoration) {
    auto* badge = new MistBadge();
    badge->label()->setText("Required");
    auto* status = new QLabel("Waiting");
    auto* button = new MistVerbButton("Open Settings", std::nullopt);
    MistStepView step("lock", "Accessibility", "Lets the switcher see windows.", badge, nullptr,
                      MistBadgeStyle::required, nullptr, status, {button});

    QAccessibleInterface* title = accessible(step.titleLabel());
    EXPECT_EQ(title->role(), QAccessible::Heading);
    EXPECT_EQ(title->text(QAccessible::Name), "Accessibility");
    EXPECT_EQ(accessible(step.symbolTile())->role(), QAccessible::NoRole);
    EXPECT_EQ(accessible(step.symbolView())->role(), QAccessible::NoRole);

    std::vector<std::pair<QAccessible::Role, QString>> exposed;
    walk(accessible(&step), [&](QAccessibleInterface* iface) {
        exposed.emplace_back(iface->role(), iface->text(QAccessible::Name));
    });
    auto has = [&](QAccessible::Role role, const QString& name) {
        return std::find(exposed.begin(), exposed.end(), std::make_pair(role, name)) !=
               exposed.end();
    };
    EXPECT_TRUE(has(QAccessible::Heading, "Accessibility"));
    EXPECT_TRUE(has(QAccessible::StaticText, "Required"));
    EXPECT_TRUE(has(QAccessible::StaticText, "Lets the switcher see windows."));
    EXPECT_TRUE(has(QAccessible::StaticText, "Waiting"));
    EXPECT_TRUE(has(QAccessible::PushButton, "Open Settings"));
    for (const auto& [role, name] : exposed) {
        EXPECT_NE(role, QAccessible::NoRole) << "decoration reached: " << name.toStdString();
    }

    // A group's children and their indices agree.
    QAccessibleInterface* group = accessible(&step);
    for (int i = 0; i < group->childCount(); ++i) {
        EXPECT_EQ(group->indexOfChild(group->child(i)), i);
    }
    EXPECT_EQ(group->indexOfChild(accessible(step.symbolTile())), -1);
}

TEST_F(MistAccessibilityTest, DecorativeViewsAreNotExposed) {
    QWidget parent;
    auto* layout = new QVBoxLayout(&parent);
    auto* fill = new MistFillView(10.0, 10.0);
    auto* miniature = new MistOverlayMiniatureView();
    layout->addWidget(fill);
    layout->addWidget(miniature);
    for (QWidget* view : {static_cast<QWidget*>(fill), static_cast<QWidget*>(miniature)}) {
        QAccessibleInterface* iface = accessible(view);
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::NoRole);
        EXPECT_TRUE(iface->state().invisible);
        EXPECT_FALSE(iface->state().focusable);
        EXPECT_EQ(iface->childCount(), 0);
    }
}

}  // namespace
}  // namespace vorsett
