#include <gtest/gtest.h>

#include "previews/PreviewTestSupport.h"
#include "support/ControllerWorld.h"

namespace vorsett {
namespace {

using test::ControllerWorld;
using test::titled;

// "Mail" (front, one window), "Notes" (two windows, grouped into one row)
// and "Music" (one window, minimized).
struct RenderingWorld : ControllerWorld {
    WindowNumber song = 0;

    RenderingWorld() {
        song = addFrontApplication("Music", {titled("Song", 500)}).windows.front();
        addFrontApplication("Notes", {titled("Older", 300), titled("Newer", 200)});
        addFrontApplication("Mail", {titled("Inbox", 100)});
        desktop->minimize(song);
        runtime->runUntilIdle();
    }

    int rowOf(const std::string& applicationName) const {
        const auto& targets = controller->session()->targets();
        for (std::size_t index = 0; index < targets.size(); ++index) {
            if (const WindowModel* window = targetWindow(targets[index])) {
                if (window->applicationName == applicationName) {
                    return static_cast<int>(index);
                }
            }
        }
        return -1;
    }

    const SwitcherContentViewModel& model() const { return *primary()->lastModel(); }
};

TEST(SwitcherPanelControllerRendering, BreadcrumbAndSearchChipFollowTheSearchDomain) {
    RenderingWorld world;
    world.appSettings->setApplicationGrouped({"com.example.Notes", "Notes", std::nullopt}, true);
    SwitcherPanelController& controller = world.make();
    world.open();

    // A global search shows no breadcrumb and no chip.
    controller.beginSearch();
    controller.searchTextDidChange("e");
    EXPECT_TRUE(world.model().isSearching);
    EXPECT_TRUE(world.model().breadcrumbTitles.empty());
    EXPECT_FALSE(world.model().searchScopePresentation);
    controller.endSession();

    // A search inside the application's scope shows the scope path and the chip.
    world.open();
    const int notes = world.rowOf("Notes");
    ASSERT_GE(notes, 0);
    controller.selectTarget(notes);
    controller.showApplicationWindows();
    ASSERT_FALSE(controller.session()->scope().isRoot());
    controller.beginSearch();
    controller.searchTextDidChange("e");
    EXPECT_EQ(world.model().breadcrumbTitles, controller.session()->scopePath());
    EXPECT_FALSE(world.model().breadcrumbTitles.empty());
    ASSERT_TRUE(world.model().searchScopePresentation);
    EXPECT_TRUE(world.model().showsRail) << "a scoped list keeps its rail";
}

TEST(SwitcherPanelControllerRendering, ApplicationKeyLabelsShowOnlyAtTheRoot) {
    RenderingWorld world;
    world.appSettings->setApplicationGrouped({"com.example.Notes", "Notes", std::nullopt}, true);
    world.appSettings->setApplicationKeys(
        {{{"com.example.Mail", "Mail", std::nullopt}, KeyboardShortcut{46, 0, "M"}},
         {{"com.example.Music", "Music", std::nullopt}, std::nullopt}});
    SwitcherPanelController& controller = world.make();
    world.open();
    EXPECT_EQ(world.model().applicationKeyLabels.at("com.example.Mail"), "M");
    EXPECT_EQ(world.model().applicationKeyLabels.size(), 1u)
        << "an entry without a key is no label";
    EXPECT_TRUE(world.model().hasAssignedApplicationKeys);

    controller.selectTarget(world.rowOf("Notes"));
    controller.showApplicationWindows();
    EXPECT_TRUE(world.model().applicationKeyLabels.empty());
    EXPECT_EQ(world.model().assignedApplicationKeyLabels, (std::vector<std::string>{"M"}));

    controller.showAllApplications();
    controller.beginSearch();
    EXPECT_TRUE(world.model().applicationKeyLabels.empty()) << "a search shows no keys";
}

TEST(SwitcherPanelControllerRendering, RowNumbersShowAsTheirSettingSays) {
    RenderingWorld world;
    SwitcherPanelController& controller = world.make();
    world.open();
    EXPECT_TRUE(world.model().showsNumberShortcuts) << "on by default";
    EXPECT_EQ(world.model().shortcut(0), RowShortcut::forNumber(1));
    controller.endSession();

    world.defaults->set(AppSettings::Key::numberedShortcutsEnabled, false);
    world.open();
    EXPECT_FALSE(world.model().showsNumberShortcuts);
    EXPECT_EQ(world.model().shortcut(0), std::nullopt);
}

TEST(SwitcherPanelControllerRendering, ASavedPreviewShowsItsAgeInWholeMinutes) {
    RenderingWorld world;
    world.defaults->set(AppSettings::Key::previewsEnabled, true);
    world.permissions->screenRecording = true;
    SwitcherPanelController& controller = world.make();
    world.open();
    const std::optional<WindowModel> song = world.windowTitled("Song");
    ASSERT_TRUE(song);
    // Stored 119 seconds before the render that selecting the row causes.
    PreviewCacheTestApi(*world.previewCache)
        .storeWindowImage(song->identity, test::solidImage(80, 60),
                          world.runtime->continuousTime() - 119);
    controller.selectTarget(world.rowOf("Music"));

    const SwitcherContentViewModel& model = world.model();
    EXPECT_TRUE(model.showsPreviewColumn);
    EXPECT_TRUE(model.previewImage) << "the stored picture of the minimized window";
    EXPECT_EQ(model.previewSnapshotAge, 60.0) << "119 seconds is one whole minute";
    EXPECT_EQ(model.previewFooterState, PreviewFooterState::savedPreview);
}

TEST(SwitcherPanelControllerRendering, WithoutScreenRecordingThePreviewColumnAsksForIt) {
    RenderingWorld world;
    world.defaults->set(AppSettings::Key::previewsEnabled, true);
    world.permissions->screenRecording = false;
    SwitcherPanelController& controller = world.make();
    const std::optional<WindowModel> song = world.windowTitled("Song");
    ASSERT_TRUE(song);
    PreviewCacheTestApi(*world.previewCache)
        .storeWindowImage(song->identity, test::solidImage(80, 60), 0);
    world.open();
    controller.selectTarget(world.rowOf("Music"));

    const SwitcherContentViewModel& model = world.model();
    EXPECT_FALSE(model.showsPreviewColumn);
    EXPECT_TRUE(model.screenRecordingRequired);
    EXPECT_FALSE(model.previewImage);
    EXPECT_FALSE(model.previewFooterState);
}

TEST(SwitcherPanelControllerRendering, TwoDisplaysGetTheSameModelExceptForGeometry) {
    RenderingWorld world;
    world.screens->setScreens({test::numberedScreen(1, Rect{0, 0, 1440, 900}),
                               test::numberedScreen(2, Rect{1440, 0, 800, 600})});
    world.appSettings->setDisplayVisibility(AppSettings::DisplayVisibility::allDisplays);
    world.appSettings->setOverlayGeometry(OverlayGeometry{700.0, 900.0, 12, std::nullopt});
    world.defaults->set(AppSettings::Key::previewsEnabled, true);
    world.permissions->screenRecording = true;
    SwitcherPanelController& controller = world.make();
    world.open();
    controller.move(SwitchDirection::forward);
    ASSERT_EQ(controller.presentedAdditionalSurfaces().size(), 1u);
    auto other = std::static_pointer_cast<test::RecordingPanelSurface>(
        controller.presentedAdditionalSurfaces()[0]);
    ASSERT_TRUE(other->lastModel());
    const SwitcherContentViewModel& first = *world.primary()->lastModel();
    const SwitcherContentViewModel& second = *other->lastModel();
    ASSERT_EQ(first.targets.size(), second.targets.size());
    for (std::size_t index = 0; index < first.targets.size(); ++index) {
        EXPECT_TRUE(hasSameRowContent(first.targets[index], second.targets[index])) << index;
    }
    EXPECT_EQ(first.sections, second.sections);
    EXPECT_EQ(first.selectedIndex, second.selectedIndex);
    EXPECT_EQ(first.listScrollOffset, second.listScrollOffset);
    EXPECT_EQ(first.previewImage, second.previewImage);
    EXPECT_EQ(first.headerPresentation, second.headerPresentation);
    EXPECT_EQ(first.previewFooterState, second.previewFooterState);
    EXPECT_NE(first.geometry, second.geometry) << "each panel fits its own screen";
    EXPECT_TRUE(world.primary()->appliedAsPrimary.back());
    EXPECT_FALSE(other->appliedAsPrimary.back());
}

TEST(SwitcherPanelControllerRendering, ARenderAfterTheOverlayClosedTouchesNoPanel) {
    RenderingWorld world;
    SwitcherPanelController& controller = world.make();
    world.open();
    controller.endSession();
    const std::size_t applied = world.primary()->appliedModels.size();
    // A Secure Input change renders whatever session there is.
    controller.updateSecureInput(true, KeyboardShortcut{48, 0, "⇥"});
    EXPECT_EQ(world.primary()->appliedModels.size(), applied);
}

}  // namespace
}  // namespace vorsett
