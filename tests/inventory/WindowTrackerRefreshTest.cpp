#include <gtest/gtest.h>

#include "support/TrackerWorld.h"

namespace vorsett {
namespace {

using test::TrackerWorld;

WindowSpec window(std::string title, Rect frame = Rect{100, 100, 800, 600}) {
    WindowSpec spec;
    spec.title = std::move(title);
    spec.frame = frame;
    return spec;
}

ProcessIdentifier addApp(SimulatedDesktop& desktop, const std::string& name, bool hidden = false) {
    ApplicationSpec spec;
    spec.bundleIdentifier = "com.example." + name;
    spec.name = name;
    spec.hidden = hidden;
    return desktop.addApplication(spec);
}

TEST(WindowTrackerRefresh, FirstRefreshPublishesEveryWindowWithItsState) {
    TrackerWorld world;
    SimulatedDesktop& desktop = *world.desktop;
    ProcessIdentifier notes = addApp(desktop, "Notes");
    WindowNumber front = desktop.addWindow(notes, window("Shopping list", Rect{0, 0, 500, 400}));
    WindowSpec minimized = window("Old note", Rect{50, 50, 500, 400});
    minimized.minimized = true;
    desktop.addWindow(notes, minimized);
    ProcessIdentifier mail = addApp(desktop, "Mail", /*hidden=*/true);
    desktop.addWindow(mail, window("Inbox", Rect{200, 100, 900, 700}));
    ProcessIdentifier editor = addApp(desktop, "Editor");
    WindowSpec full = window("main.cpp", Rect{0, 0, 1440, 900});
    full.fullScreen = true;
    desktop.addWindow(editor, full);
    WindowSpec elsewhere = window("notes.md", Rect{300, 200, 700, 500});
    elsewhere.space = 2;
    desktop.addWindow(editor, elsewhere);
    ProcessIdentifier viewer = addApp(desktop, "Viewer");
    WindowSpec strip = window("Photo", Rect{400, 300, 800, 600});
    strip.stageManagerThumbnail = true;
    desktop.addWindow(viewer, strip);
    ProcessIdentifier game = addApp(desktop, "Game");
    WindowNumber blocked = desktop.addWindow(game, window("Level 1", Rect{10, 10, 640, 480}));
    desktop.addWindow(game, window("Scores", Rect{700, 10, 400, 300}));
    desktop.blockWithScreenTime(blocked);
    desktop.focus(front);

    world.start();

    struct Expected {
        const char* title;
        WindowState state;
    };
    const Expected expected[] = {
        {"Shopping list", WindowState{}},
        {"Old note", WindowState::minimized()},
        {"Inbox", WindowState::hidden()},
        {"main.cpp", WindowState::fullscreen()},
        {"notes.md", WindowState::otherSpace()},
        {"Photo", WindowState::stageManager()},
        {"Scores", WindowState::screenTime()},
    };
    for (const Expected& entry : expected) {
        std::optional<WindowModel> model = world.windowTitled(entry.title);
        ASSERT_TRUE(model.has_value()) << entry.title;
        EXPECT_EQ(model->state, entry.state) << entry.title << " state "
                                             << int(model->state.rawValue);
    }
    // The window under the Screen Time overlay is no target of its own.
    EXPECT_FALSE(world.has("Level 1"));
    EXPECT_EQ(world.windows().size(), std::size(expected));
    // The focused window of the frontmost application leads.
    EXPECT_EQ(world.windows().front().title, "Shopping list");
    EXPECT_GE(world.windowsDidChangeCount, 1);
}

}  // namespace
}  // namespace vorsett
