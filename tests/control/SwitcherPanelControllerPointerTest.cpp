#include <gtest/gtest.h>

#include "control/OverlayPlacement.h"
#include "support/ControllerWorld.h"

namespace vorsett {
namespace {

using Api = SwitcherPanelControllerTestApi;
using test::ControllerWorld;
using test::titled;
using DragKind = OverlayDrag::Kind;

// Three windows of two applications on one large screen.
struct PointerWorld : ControllerWorld {
    PointerWorld() {
        addFrontApplication("Notes", {titled("Older", 300), titled("Newer", 200)});
        addFrontApplication("Mail", {titled("Inbox", 100)});
        screens->setScreens({test::numberedScreen(1, Rect{0, 0, 2560, 1440})});
    }

    bool geometryStored() const {
        return defaults->hasStoredValue(AppSettings::Key::overlayGeometry);
    }
};

TEST(SwitcherPanelControllerPointer, TheDividerDoubleClickWritesTheDefaultSplit) {
    struct Case {
        bool comfortable;
        double list, preview;
        double expectedList, expectedPreview;
    } cases[] = {
        {true, 420, 504, 420, 504},
        // 35/68 of 600 is 308.8: rounded to 309 and raised to 320.
        {false, 340, 260, 320, 280},
        {false, 420, 396, 420, 396},
        {true, 600, 500, 500, 600},
    };
    for (const Case& c : cases) {
        PointerWorld world;
        world.defaults->set(AppSettings::Key::density, c.comfortable ? "comfortable" : "compact");
        world.defaults->set(AppSettings::Key::previewsEnabled, true);
        world.permissions->screenRecording = true;
        world.appSettings->setOverlayGeometry(OverlayGeometry{c.list, c.preview, 10, 0.1});
        world.make();
        world.open();
        world.primary()->overlayDoubleClickDidRequest(DragKind::divider());
        const OverlayGeometry written = world.appSettings->overlayGeometry();
        EXPECT_EQ(written.listWidth, c.expectedList) << c.list << " + " << c.preview;
        EXPECT_EQ(written.previewWidth, c.expectedPreview) << c.list << " + " << c.preview;
        EXPECT_EQ(written.rowCount, 10);
        EXPECT_EQ(written.verticalOffset, 0.1);
    }
}

TEST(SwitcherPanelControllerPointer, TheMoveDoubleClickCentresAndTheResizeOneDoesNothing) {
    PointerWorld world;
    world.appSettings->setOverlayGeometry(OverlayGeometry{500.0, 600.0, 12, -0.3});
    world.make();
    world.open();
    world.primary()->overlayDoubleClickDidRequest(DragKind::resize(OverlayDrag::Edges::right()));
    EXPECT_EQ(world.appSettings->overlayGeometry().verticalOffset, -0.3);
    const Rect before = world.primary()->frame();
    world.primary()->overlayDoubleClickDidRequest(DragKind::move());
    EXPECT_EQ(world.appSettings->overlayGeometry(), (OverlayGeometry{500.0, 600.0, 12, 0.0}));
    EXPECT_NE(world.primary()->frame(), before) << "the panel moves to the centre at once";
}

TEST(SwitcherPanelControllerPointer, ADragWritesItsGeometryAndAnUnchangedOneWritesNothing) {
    PointerWorld world;
    SwitcherPanelController& controller = world.make();
    world.open();
    auto panel = world.primary();

    // Out and back again: nothing is written.
    for (DragKind kind :
         {DragKind::move(), DragKind::divider(), DragKind::resize(OverlayDrag::Edges::right())}) {
        panel->overlayDragDidBegin(kind);
        panel->overlayDragDidChange(Size{60, -200});
        panel->overlayDragDidChange(Size{0, 0});
        panel->overlayDragDidEnd();
        EXPECT_FALSE(world.geometryStored());
        EXPECT_FALSE(controller.isDraggingOverlay());
    }

    // A move upward writes the offset; the panel follows during the drag.
    const Rect start = panel->frame();
    panel->overlayDragDidBegin(DragKind::move());
    EXPECT_TRUE(controller.isDraggingOverlay());
    panel->overlayDragDidChange(Size{0, 200});
    EXPECT_GT(panel->frame().minY(), start.minY());
    ASSERT_FALSE(world.factory->guides.empty());
    EXPECT_TRUE(world.factory->guides[0]->visible);
    panel->overlayDragDidEnd();
    ASSERT_TRUE(world.geometryStored());
    const OverlayGeometry moved = world.appSettings->overlayGeometry();
    ASSERT_TRUE(moved.verticalOffset);
    EXPECT_GT(*moved.verticalOffset, 0);
    EXPECT_FALSE(world.factory->guides[0]->visible) << "the guides go with the drag";

    // Dragging the divider 40 points right widens the list by 40.
    const double list = ResolvedOverlayGeometry::resolved(moved, Density::compact).listWidth;
    panel->overlayDragDidBegin(DragKind::divider());
    panel->overlayDragDidChange(Size{40, 0});
    panel->overlayDragDidEnd();
    EXPECT_EQ(world.appSettings->overlayGeometry().listWidth, list + 40);
    EXPECT_EQ(world.appSettings->overlayGeometry().verticalOffset, moved.verticalOffset);
}

TEST(SwitcherPanelControllerPointer, AfterAResizeTheRowsHeightSettlesOnTheScreensFrames) {
    PointerWorld world;
    SwitcherPanelController& controller = world.make();
    world.open();
    auto panel = world.primary();
    // Part of a row lower: the stored geometry keeps whole rows.
    panel->overlayDragDidBegin(DragKind::resize(OverlayDrag::Edges::bottom()));
    panel->overlayDragDidChange(Size{0, -30});
    const double dragged = panel->frame().height();
    const std::size_t links = panel->displayLinks.size();
    panel->overlayDragDidEnd();
    ASSERT_EQ(panel->displayLinks.size(), links + 1);
    const auto link = panel->displayLinks.back();

    world.runtime->advance(OverlayPlacement::rowsHeightSettleDuration / 2);
    link->fire();
    const double halfway = panel->frame().height();
    world.runtime->advance(OverlayPlacement::rowsHeightSettleDuration);
    link->fire();
    const double settled = panel->frame().height();
    EXPECT_FALSE(link->isValid()) << "the settle stops at its target";
    EXPECT_NE(settled, dragged);
    EXPECT_LT((halfway - dragged) * (halfway - settled), 0) << "halfway lies between";

    // Settled is where the stored geometry puts the panel without any drag.
    controller.densityDidChange();
    EXPECT_EQ(panel->frame().height(), settled);
}

TEST(SwitcherPanelControllerPointer, WhileDraggingHoverClicksAndPreviewsWait) {
    PointerWorld world;
    SwitcherPanelController& controller = world.make();
    world.open();
    auto panel = world.primary();
    panel->overlayDragDidBegin(DragKind::move());
    panel->hoverDidChange(2);
    EXPECT_FALSE(controller.session()->hoveredIndex());
    panel->windowDidClick(2);
    EXPECT_TRUE(controller.hasSession()) << "a click during a drag commits nothing";
    panel->overlayDragDidEnd();

    panel->hoverDidChange(2);
    EXPECT_EQ(controller.session()->hoveredIndex(), 2);
    panel->hoverDidChange(7);
    EXPECT_EQ(controller.session()->hoveredIndex(), 2) << "a row outside the list is ignored";
    panel->hoverDidChange(std::nullopt);
    EXPECT_FALSE(controller.session()->hoveredIndex());
}

TEST(SwitcherPanelControllerPointer, TheApplicationMenuClosesTheOverlayWhenItCloses) {
    PointerWorld world;
    auto menu = std::make_shared<test::RecordingMenu>();
    SwitcherPanelController& controller =
        world.make([menu](SwitcherPanelController::Dependencies& dependencies) {
            dependencies.applicationMenu = [menu] { return menu; };
        });
    world.open();
    bool clickIgnored = false;
    menu->whileOpen = [&] {
        EXPECT_TRUE(controller.applicationMenuIsOpen());
        world.primary()->windowDidClick(1);
        clickIgnored = controller.hasSession();
        // A second click on the menu button opens no second menu.
        world.primary()->menuDidClick(Rect{5, 5, 10, 10});
    };
    // The chosen item runs after the overlay has closed, not inside the
    // menu's call: a dialog it opens is then neither under the overlay nor
    // held by the menu.
    std::vector<std::string> ran;
    menu->chosen = [&] {
        ran.push_back(std::string(controller.hasSession() ? "overlay open" : "overlay closed") +
                      (world.primary()->isVisible() ? ", shown" : ", hidden") +
                      (menu->isOpen ? ", in the menu" : ""));
    };
    world.primary()->menuDidClick(Rect{100, 200, 20, 20});
    EXPECT_TRUE(clickIgnored);
    EXPECT_EQ(menu->poppedUpAt, (std::vector<Point>{{100, 200}}));
    EXPECT_FALSE(controller.applicationMenuIsOpen());
    EXPECT_FALSE(controller.hasSession());
    EXPECT_EQ(world.sessionDidEndCount, 1);
    world.run();
    EXPECT_EQ(ran, (std::vector<std::string>{"overlay closed, hidden"}));
}

// The keyboard's way to the menu opens it under its button, as a click does,
// and says so before it opens and once it has closed; without an overlay on
// screen it opens nothing.
TEST(SwitcherPanelControllerPointer, TheMenuOpensFromTheKeyboardUnderItsButton) {
    PointerWorld world;
    auto menu = std::make_shared<test::RecordingMenu>();
    SwitcherPanelController& controller =
        world.make([menu](SwitcherPanelController::Dependencies& dependencies) {
            dependencies.applicationMenu = [menu] { return menu; };
        });
    std::vector<std::string> told;
    controller.setApplicationMenuDidChange(
        [&](bool isOpen) { told.push_back(isOpen ? "open" : "closed"); });
    menu->whileOpen = [&] { told.push_back(menu->isOpen ? "shown" : "?"); };
    controller.openApplicationMenu();
    EXPECT_TRUE(menu->poppedUpAt.empty()) << "no overlay, no menu";

    world.open();
    world.primary()->menuButtonFrame = Rect{640, 500, 30, 30};
    controller.openApplicationMenu();
    EXPECT_EQ(menu->poppedUpAt, (std::vector<Point>{{640, 500}}));
    EXPECT_EQ(told, (std::vector<std::string>{"open", "shown", "closed"}));
    EXPECT_FALSE(controller.hasSession());
}

}  // namespace
}  // namespace vorsett
