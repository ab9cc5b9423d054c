// The mock-up run over the real panel controller, with recording panels: the
// scene's overlay state reaches what the panel shows, the first presented
// frame starts the capture, and the ways a session ends end the run.

#include "modes/PanelControllerMockupOverlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "control/SwitcherPanelController.h"
#include "modes/MockupWindowServer.h"
#include "modes/MockupWorkspace.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/KeyboardLayout.h"
#include "platform/VirtualRuntime.h"
#include "platform/sim/SimulatedScreens.h"
#include "previews/PreviewCache.h"
#include "support/RecordingPanelSurface.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using test::RecordingPanelSurface;

// Reads every file that exists as a one-pixel image.
class FileImages final : public MockupWorldSystem {
  public:
    std::optional<InstalledApplicationInfo> installedApplication(const std::string&) override {
        return std::nullopt;
    }
    std::shared_ptr<const Image> iconForApplication(const std::string&) override { return {}; }
    std::shared_ptr<const Image> genericApplicationIcon() override {
        return drawGenericApplicationIcon();
    }
    std::shared_ptr<const Image> loadImage(const std::filesystem::path& file) override {
        if (!std::filesystem::exists(file)) {
            return nullptr;
        }
        return std::make_shared<const Image>(1, 1, std::vector<std::uint32_t>{0xFF336699u});
    }
};

struct MockupOverlayRun : ::testing::Test {
    // Only the ports the program installs for the mock-up: anything else the
    // overlay reached for would stop the test.
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installRuntime{runtime};
    ScopedInstall<Workspace> installWorkspace{std::make_shared<MockupWorkspace>()};
    ScopedInstall<WindowServer> installWindowServer{std::make_shared<MockupWindowServer>()};
    ScopedInstall<KeyboardLayout> installLayout{std::make_shared<AnsiKeyboardLayout>()};
    ScopedInstall<AccessibilityAnnouncer> installAnnouncer{
        std::make_shared<RecordingAccessibilityAnnouncer>()};
    std::shared_ptr<SimulatedScreens> screens = std::make_shared<SimulatedScreens>(
        std::vector<Screen>{SimulatedScreens::screen(Rect{0, 0, 1440, 900}, 25)});
    std::shared_ptr<test::RecordingSurfaceFactory> factory =
        std::make_shared<test::RecordingSurfaceFactory>(screens);
    test::TemporaryFolder folder;

    std::shared_ptr<PanelControllerMockupOverlay> overlay;
    std::shared_ptr<MarketingMockup> mockup;
    std::function<void()> cancel;
    std::vector<std::string> captures;
    std::vector<std::string> out;
    std::vector<std::string> err;
    std::optional<int> exitStatus;
    int completions = 0;

    void run(const std::string& sceneJson, std::vector<std::string> options = {}) {
        folder.write("scene.json", sceneJson);
        PanelControllerMockupOverlay::Host host;
        host.surfaceFactory = [this](const MockupContent&) { return factory; };
        host.screens = screens;
        host.eventMonitors = std::make_shared<test::ManualEventMonitors>();
        host.connectCancelKey = [this](PanelSurface&, std::function<void()> c) { cancel = c; };
        host.capture = [this](PanelSurface& surface, const std::filesystem::path& file) {
            captures.push_back(std::to_string(surface.windowNumber()) + " " +
                               file.filename().string());
            std::ofstream(file) << "png";
            return MockupCaptureResult{std::nullopt, 0, true, {}};
        };
        overlay = std::make_shared<PanelControllerMockupOverlay>(std::move(host));

        MarketingMockup::Dependencies d;
        d.overlay = overlay;
        d.system = std::make_shared<FileImages>();
        d.mainDisplayBounds = Rect{0, 0, 1440, 900};
        d.currentDirectory = folder.path();
        d.home = folder.path();
        d.output.standardOutput = [this](std::string_view line) { out.emplace_back(line); };
        d.output.standardError = [this](std::string_view line) { err.emplace_back(line); };
        d.output.exitProcess = [this](int status) { exitStatus = exitStatus.value_or(status); };
        mockup = std::make_shared<MarketingMockup>(std::move(d));

        std::vector<std::string> arguments{"vorsett", "--mockup", "scene.json"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ModeCompletion completion([this] { ++completions; });
        onMain([&] { mockup->run(arguments, completion); });
    }

    void onMain(const std::function<void()>& work) {
        runtime->mainQueue()->async(work);
        runtime->runUntilIdle();
    }

    std::shared_ptr<RecordingPanelSurface> primary() const {
        return std::static_pointer_cast<RecordingPanelSurface>(
            overlay->controller()->primarySurface());
    }
    const SwitcherContentViewModel& shown() const {
        const SwitcherContentViewModel* model = primary()->lastModel();
        EXPECT_NE(model, nullptr);
        static const SwitcherContentViewModel none;
        return model ? *model : none;
    }
    // One frame of the panel's screen reaches the controller.
    void presentFrame() {
        ASSERT_FALSE(primary()->displayLinks.empty());
        onMain([&] { primary()->displayLinks.back()->fire(); });
    }
    static std::string title(const SwitchTarget& target) {
        if (const WindowModel* window = targetWindow(target)) {
            return window->title;
        }
        return targetApplication(target)->application.name;
    }
};

constexpr const char* threeApplications = R"(
  "windows": [
    {"app": "org.example.Terminal", "name": "Terminal", "title": "~/src — shell"},
    {"app": "org.example.Browser", "name": "Browser", "title": "Release notes", "preview": "shot.png"},
    {"app": "org.example.Browser", "name": "Browser", "title": "Design review"},
    {"app": "org.example.Mail", "name": "Mail", "title": "Inbox"}],
  "applications": [{"app": "org.example.Notes", "name": "Notes"}])";

TEST_F(MockupOverlayRun, TheScenesBrowsingStateIsWhatThePanelShows) {
    folder.write("shot.png", "x");
    run(std::string("{") + threeApplications + R"(,
      "appearance": "dark", "selected": 3, "hovered": 1, "secureInput": true,
      "previewStatus": "failed", "previewAgeSeconds": 42})");
    ASSERT_TRUE(err.empty()) << err.front();
    ASSERT_TRUE(primary()->isVisible());
    EXPECT_TRUE(primary()->isKeyWindow());

    const SwitcherContentViewModel& model = shown();
    std::vector<std::string> titles;
    for (const SwitchTarget& target : model.targets) {
        titles.push_back(title(target));
    }
    // The recency order of the scene, then the application that has no window.
    const std::vector<std::string> expected{"~/src — shell", "Release notes", "Design review",
                                            "Inbox", "Notes"};
    EXPECT_EQ(titles, expected);
    EXPECT_EQ(model.selectedIndex, 3);
    EXPECT_EQ(model.hoveredIndex, 1);
    EXPECT_TRUE(model.secureInputEnabled);
    EXPECT_EQ(model.secureInputOpeningShortcut.keyCode, 48);
    EXPECT_EQ(model.secureInputOpeningShortcut.keyLabel, "⇥");
    EXPECT_EQ(model.previewFooterState, PreviewFooterState::unavailable);
    EXPECT_EQ(model.previewSnapshotAge, 42);
    ASSERT_TRUE(model.appearanceEnvironment);
    EXPECT_TRUE(model.appearanceEnvironment->isDark);
    // The hovered row is the highlighted one, and its seeded image is shown.
    ASSERT_TRUE(model.previewImage);
    EXPECT_EQ(model.previewImage->pixelWidth(), 1);
    EXPECT_EQ(model.overlaySearchShortcut.keyLabel, "S");
}

TEST_F(MockupOverlayRun, SearchInsideAnOpenGroupAndWidened) {
    struct Case {
        const char* extra;
        std::string query;
        bool scoped;
        std::vector<std::string> titles;
    };
    const std::vector<Case> cases{
        {R"("selected": 1, "openGroup": true, "search": "re")",
         "re",
         true,
         {"Release notes", "Design review"}},
        {R"("selected": 1, "openGroup": true, "search": "in", "widenSearch": true)",
         "in",
         false,
         {"Inbox"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        // The browser's two windows are one row at the root, which opens
        // into the application's scope.
        run(std::string("{") + threeApplications + R"(, "collapsed": ["org.example.Browser"], )" +
            c.extra + "}");
        const SwitcherContentViewModel& model = shown();
        EXPECT_TRUE(model.isSearching);
        EXPECT_EQ(model.searchQuery, c.query);
        EXPECT_EQ(model.searchScopePresentation.has_value(), c.scoped);
        std::vector<std::string> titles;
        for (const SwitchTarget& target : model.targets) {
            titles.push_back(title(target));
        }
        for (const std::string& wanted : c.titles) {
            EXPECT_NE(std::find(titles.begin(), titles.end(), wanted), titles.end()) << wanted;
        }
        if (c.scoped) {
            EXPECT_EQ(model.searchScopePresentation->title, "Browser");
            EXPECT_EQ(std::find(titles.begin(), titles.end(), "Inbox"), titles.end());
        }
    }
}

TEST_F(MockupOverlayRun, TheFirstPresentedFrameStartsTheCaptureOfThePrimaryPanel) {
    run(std::string("{") + threeApplications + R"(, "keyboardMovesAfterPresentation": 2})",
        {"--output", "~/out.png"});
    runtime->advance(5);
    EXPECT_TRUE(captures.empty()) << "nothing is captured before a frame is up";

    presentFrame();
    runtime->advance(0.9);
    EXPECT_TRUE(captures.empty());
    runtime->advance(0.2);
    ASSERT_EQ(captures.size(), 1u);
    EXPECT_EQ(captures[0], std::to_string(primary()->windowNumber()) + " out.png");
    // Two moves forward from the second row, before the capture.
    EXPECT_EQ(shown().selectedIndex, 3);
    EXPECT_EQ(out, std::vector<std::string>{"Wrote ~/out.png"});
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "out.png"));
    EXPECT_EQ(completions, 1);

    // A later frame or session end changes nothing.
    presentFrame();
    runtime->advance(2);
    EXPECT_EQ(captures.size(), 1u);
    onMain([&] { cancel(); });
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(exitStatus);
}

TEST_F(MockupOverlayRun, AMoveCountRoundTheListEndsWhereItsRemainderDoes) {
    // Five rows, the selection starting on the second: 1 + 1003 moves is 3
    // rows on. The largest count ends on the same row, with few redraws.
    for (const char* count : {"2", "1002", "2147483647"}) {
        SCOPED_TRACE(count);
        run(std::string("{") + threeApplications + R"(, "keyboardMovesAfterPresentation": )" +
            count + "}");
        presentFrame();
        ASSERT_EQ(overlay->selectableTargetCount(), 5u);
        primary()->events.clear();
        runtime->advance(1.0);
        EXPECT_EQ(shown().selectedIndex, 3);
        EXPECT_LE(std::count(primary()->events.begin(), primary()->events.end(), "displayIfNeeded"),
                  6);
        onMain([&] { cancel(); });
    }
}

TEST_F(MockupOverlayRun, InteractiveRunsEndWithEscapeOrAPickedRow) {
    // Escape in the panel closes the overlay and completes the run.
    run(std::string("{") + threeApplications + "}");
    presentFrame();
    EXPECT_EQ(out, std::vector<std::string>{"Mockup overlay is window " +
                                            std::to_string(primary()->windowNumber()) +
                                            ". Press Escape to close."});
    ASSERT_TRUE(cancel);
    onMain([&] { cancel(); });
    EXPECT_FALSE(primary()->isVisible());
    EXPECT_EQ(completions, 1);

    // Picking a row asks the activator for a window that does not exist: the
    // session ends and nothing real is reached.
    completions = 0;
    run(std::string("{") + threeApplications + "}");
    presentFrame();
    onMain([&] { overlay->controller()->commitSelection(); });
    runtime->advance(1);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(exitStatus);
}

TEST_F(MockupOverlayRun, AWorldWithNothingToShowEndsTheSessionInsideTheOpen) {
    run(R"({"windows": []})");
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(primary()->isVisible());

    completions = 0;
    run(R"({"windows": []})", {"--output", "~/out.png"});
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(exitStatus, 1);
    EXPECT_EQ(err, std::vector<std::string>{
                       "error: mockup session ended before capture, no image written"});
}

}  // namespace
}  // namespace vorsett
