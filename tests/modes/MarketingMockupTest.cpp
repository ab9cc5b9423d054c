#include "modes/MarketingMockup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/Installed.h"
#include "platform/UserDefaults.h"
#include "platform/VirtualRuntime.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

class FakeSystem : public MockupWorldSystem {
  public:
    std::optional<InstalledApplicationInfo> installedApplication(const std::string&) override {
        return std::nullopt;
    }
    std::shared_ptr<const Image> iconForApplication(const std::string&) override { return {}; }
    std::shared_ptr<const Image> genericApplicationIcon() override { return icon; }
    // Reads as an image every file that exists.
    std::shared_ptr<const Image> loadImage(const std::filesystem::path& file) override {
        if (!std::filesystem::exists(file)) {
            return nullptr;
        }
        return std::make_shared<const Image>(1, 1, std::vector<std::uint32_t>{0xFF112233u});
    }
    std::shared_ptr<const Image> icon =
        std::make_shared<const Image>(1, 1, std::vector<std::uint32_t>{0xFFFFFFFFu});
};

// Stands in for the overlay: records what the run asks of it and ends its
// session when the test says so.
class FakeOverlay : public MockupOverlay {
  public:
    std::vector<std::string> events;
    std::optional<MockupOverlayRequest> request;
    std::function<void()> endSession;
    bool endsAtOnce = false;
    bool visible = true;
    MockupCaptureResult captureResult{std::nullopt, 0, true, {}};
    bool writesFile = true;

    void open(const MockupOverlayRequest& r, std::function<void()> firstFrameShown,
              std::function<void()> sessionDidEnd) override {
        request = r;
        endSession = sessionDidEnd;
        events.push_back("open");
        if (endsAtOnce) {
            sessionDidEnd();
            return;
        }
        firstFrameShown();
    }
    bool isPrimaryPanelVisible() const override { return visible; }
    std::uint64_t primaryWindowNumber() const override { return 77; }
    std::size_t listLength = 10;
    std::size_t selectableTargetCount() const override { return listLength; }
    void moveForward() override { events.push_back("move"); }
    void displaySurfacesIfNeeded() override { events.push_back("display"); }
    MockupCaptureResult capturePrimaryPanel(const std::filesystem::path& file) override {
        events.push_back("capture " + file.string());
        if (writesFile && captureResult.wroteImage) {
            std::ofstream(file) << "png";
        }
        return captureResult;
    }
};

// Makes `folder` the process's current directory for its lifetime, so the
// relative output paths of the runs land there and not in the checkout.
class ScopedCurrentDirectory {
  public:
    explicit ScopedCurrentDirectory(const std::filesystem::path& folder)
        : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedCurrentDirectory() { std::filesystem::current_path(previous_); }

  private:
    std::filesystem::path previous_;
};

struct MockupRunTest : ::testing::Test {
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> install{runtime};
    test::TemporaryFolder folder;
    ScopedCurrentDirectory inFolder{folder.path()};
    std::shared_ptr<FakeOverlay> overlay = std::make_shared<FakeOverlay>();
    std::vector<std::string> out;
    std::vector<std::string> err;
    std::optional<int> exitStatus;
    int completions = 0;
    bool overlaySeen = true;
    std::shared_ptr<MarketingMockup> mockup;

    std::shared_ptr<MarketingMockup> makeMockup() {
        MarketingMockup::Dependencies d;
        d.overlay = overlay;
        d.system = std::make_shared<FakeSystem>();
        d.mainDisplayBounds = Rect{0, 0, 1000, 800};
        d.currentDirectory = folder.path();
        d.home = folder.path() / "home";
        d.output.standardOutput = [this](std::string_view line) { out.emplace_back(line); };
        d.output.standardError = [this](std::string_view line) { err.emplace_back(line); };
        d.output.exitProcess = [this](int status) {
            if (!exitStatus) {
                exitStatus = status;
            }
        };
        d.overlayIsSeen = overlaySeen;
        return std::make_shared<MarketingMockup>(std::move(d));
    }

    void run(std::vector<std::string> arguments) {
        mockup = makeMockup();
        ModeCompletion completion([this] { ++completions; });
        runtime->mainQueue()->async(
            [this, arguments, completion] { mockup->run(arguments, completion); });
        runtime->runUntilIdle();
    }
};

TEST_F(MockupRunTest, LoadFailuresWriteOneLineAndExitWithStatusOne) {
    folder.write("s/negative.json", R"({"windows": [], "keyboardMovesAfterPresentation": -1})");
    folder.write("s/native.json", R"({"windows": [], "theme": "native"})");
    folder.write("s/broken.json", R"({"windows": [{"app": 3}]})");
    const std::string scenes = (folder.path() / "s").string();
    struct Case {
        std::vector<std::string> arguments;
        std::string linePrefix;
    };
    const std::vector<Case> cases{
        {{"vorsett", "--mockup"},
         "error: usage: Vorsett --mockup <scene.json> [--output <image.png>]"},
        {{"vorsett"}, "error: usage: Vorsett --mockup <scene.json> [--output <image.png>]"},
        {{"vorsett", "--mockup", "s/../s/missing.json"},
         "error: mockup scene " + scenes + "/missing.json could not load: "},
        {{"vorsett", "--mockup", "s/negative.json"},
         "error: mockup scene " + scenes +
             "/negative.json could not load: invalidKeyboardMoveCount(-1)"},
        {{"vorsett", "--mockup", "s/broken.json"},
         "error: mockup scene " + scenes + "/broken.json could not load: windows[0].app"},
        {{"vorsett", "--mockup", "s/native.json"},
         "error: Native mockup requires nativeColorTable with recorded macOS colors."},
    };
    for (const Case& c : cases) {
        err.clear();
        exitStatus.reset();
        overlay->events.clear();
        run(c.arguments);
        ASSERT_EQ(err.size(), 1u) << c.linePrefix;
        EXPECT_EQ(err[0].rfind(c.linePrefix, 0), 0u) << err[0];
        EXPECT_EQ(exitStatus, 1);
        EXPECT_TRUE(overlay->events.empty());
        EXPECT_EQ(completions, 0);
        EXPECT_TRUE(out.empty());
    }
}

TEST_F(MockupRunTest, CaptureAfterTheDelayPrintsWroteAndCompletes) {
    folder.write("s/scene.json", R"({"windows": [{"app": "A", "title": "One"}, {"app": "B"}],
      "keyboardMovesAfterPresentation": 3})");
    run({"vorsett", "--mockup", "s/scene.json", "--output", "-out.png"});
    EXPECT_EQ(overlay->events, std::vector<std::string>{"open"}) << "the capture waits";
    runtime->advance(0.9);
    EXPECT_EQ(overlay->events.size(), 1u);
    runtime->advance(0.2);
    const std::vector<std::string> expected{"open",    "display", "move",
                                            "display", "move",    "display",
                                            "move",    "display", "capture -out.png"};
    EXPECT_EQ(overlay->events, expected);
    EXPECT_EQ(out, std::vector<std::string>{"Wrote -out.png"});
    EXPECT_TRUE(err.empty());
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(exitStatus);

    // A session end after the capture only reaches the completion again,
    // which runs once.
    runtime->mainQueue()->async([this] { overlay->endSession(); });
    runtime->runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(exitStatus);
}

// An image written to a descriptor (a pipe, say) leaves no file to find; on
// standard output it is the whole output, so no line follows it there.
TEST_F(MockupRunTest, AnImageSentToADescriptorIsNoMissingFile) {
    folder.write("scene.json", R"({"windows": [{"app": "A"}]})");
    overlay->writesFile = false;
    struct Case {
        MockupImageDestination destination;
        std::vector<std::string> out;
    };
    const std::vector<Case> cases{
        {MockupImageDestination::descriptor, {"Wrote /dev/fd/3"}},
        {MockupImageDestination::standardOutput, {}},
    };
    for (const Case& c : cases) {
        out.clear();
        completions = 0;
        overlay->captureResult = MockupCaptureResult{std::nullopt, 0, true, {}, c.destination};
        run({"vorsett", "--mockup", "scene.json", "--output", "/dev/fd/3"});
        runtime->advance(1.0);
        EXPECT_EQ(out, c.out);
        EXPECT_TRUE(err.empty());
        EXPECT_FALSE(exitStatus);
        EXPECT_EQ(completions, 1);
    }
}

// Drawn where nobody sees it (no display), the overlay could never be
// closed: only a picture can be made, and the run says so at once.
TEST_F(MockupRunTest, WithoutADisplayOnlyAPictureCanBeMade) {
    folder.write("scene.json", R"({"windows": [{"app": "A"}]})");
    overlaySeen = false;
    run({"vorsett", "--mockup", "scene.json"});
    EXPECT_EQ(err, std::vector<std::string>{"error: no display to show the mock-up on; give "
                                            "--output <image.png> to write it to a file"});
    EXPECT_EQ(exitStatus, 1);
    EXPECT_TRUE(overlay->events.empty());
    EXPECT_TRUE(out.empty());

    err.clear();
    exitStatus.reset();
    run({"vorsett", "--mockup", "scene.json", "--output", "o.png"});
    runtime->advance(1.0);
    EXPECT_EQ(out, std::vector<std::string>{"Wrote o.png"});
    EXPECT_TRUE(err.empty());
}

TEST_F(MockupRunTest, FirstSearchFrameIsCapturedSooner) {
    folder.write("scene.json", R"({"windows": [{"app": "A"}]})");
    run({"vorsett", "--capture-first-search-frame", "--mockup", "scene.json", "--output", "o.png"});
    runtime->advance(0.06);
    EXPECT_EQ(out, std::vector<std::string>{"Wrote o.png"});
}

TEST_F(MockupRunTest, CaptureFailuresEndTheRun) {
    folder.write("scene.json", R"({"windows": [{"app": "A"}]})");
    struct Case {
        MockupCaptureResult result;
        bool staleFile;
        std::string line;
    };
    const std::vector<Case> cases{
        {{std::string("nothing to grab"), 0, false, {}},
         false,
         "error: cannot write the image to ~/o.png: nothing to grab"},
        {{std::nullopt, 3, false, {}}, false, "error: cannot write the image to ~/o.png"},
        {{std::nullopt, 1, false, "No such file or directory"},
         false,
         "error: cannot write the image to ~/o.png: No such file or directory"},
        // A file left by an earlier run is no success when nothing new was written.
        {{std::nullopt, 0, false, {}}, true, "error: no image was written to ~/o.png"},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(folder.path() / "home");
        if (c.staleFile) {
            std::ofstream(folder.path() / "home/o.png") << "old";
        }
        err.clear();
        out.clear();
        exitStatus.reset();
        overlay->captureResult = c.result;
        run({"vorsett", "--mockup", "scene.json", "--output", "~/o.png"});
        runtime->advance(1.0);
        EXPECT_EQ(err, std::vector<std::string>{c.line});
        EXPECT_EQ(exitStatus, 1);
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(completions, 0);
    }
    EXPECT_EQ(overlay->events.back(), "capture " + (folder.path() / "home/o.png").string());
}

TEST_F(MockupRunTest, SessionEndBeforeTheCaptureIsAnError) {
    folder.write("scene.json", R"({"windows": [{"app": "A"}]})");
    run({"vorsett", "--mockup", "scene.json", "--output", "o.png"});
    runtime->mainQueue()->async([this] { overlay->endSession(); });
    runtime->runUntilIdle();
    EXPECT_EQ(err, std::vector<std::string>{
                       "error: mockup session ended before capture, no image written"});
    EXPECT_EQ(exitStatus, 1);
    EXPECT_EQ(completions, 0);

    // A world with nothing to show ends the session inside the open request.
    overlay->endsAtOnce = true;
    err.clear();
    exitStatus.reset();
    folder.write("empty.json", R"({"windows": []})");
    run({"vorsett", "--mockup", "empty.json", "--output", "o.png"});
    EXPECT_EQ(exitStatus, 1);
    EXPECT_EQ(err.size(), 1u);
    exitStatus.reset();
    run({"vorsett", "--mockup", "empty.json"});
    EXPECT_FALSE(exitStatus);
    EXPECT_EQ(completions, 1);
}

TEST_F(MockupRunTest, InteractiveRunPrintsTheWindowLineThenMovesAndEndsOnSessionEnd) {
    folder.write(
        "scene.json",
        R"({"windows": [{"app": "A"}, {"app": "B"}], "keyboardMovesAfterPresentation": 2})");
    // "--output" as the last argument means no output path.
    run({"vorsett", "--mockup", "scene.json", "--capture-first-search-frame", "--output"});
    EXPECT_EQ(out, std::vector<std::string>{"Mockup overlay is window 77. Press Escape to close."});
    EXPECT_EQ(overlay->events, std::vector<std::string>{"open"});
    runtime->advance(1.0);
    const std::vector<std::string> expected{"open",    "display", "move",
                                            "display", "move",    "display"};
    EXPECT_EQ(overlay->events, expected);
    runtime->advance(600);
    EXPECT_EQ(completions, 0) << "no time limit";
    runtime->mainQueue()->async([this] { overlay->endSession(); });
    runtime->runUntilIdle();
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(exitStatus);
}

TEST_F(MockupRunTest, MoveCountsPastTheListLengthWrapAroundFirst) {
    // The selection wraps, so a count that goes round the list many times
    // ends where its remainder does; at least one move is kept, as the first
    // also brings a selection from outside the list onto it.
    struct Case {
        std::int64_t count;
        std::size_t listLength;
        std::size_t moves;
    };
    const std::vector<Case> cases{
        {2, 4, 2},          {4, 4, 4},          {1000001, 4, 1}, {1000000, 4, 4},
        {2147483647, 7, 1}, {2147483646, 5, 1}, {3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        folder.write("scene.json",
                     R"({"windows": [{"app": "A"}], "keyboardMovesAfterPresentation": )" +
                         std::to_string(c.count) + "}");
        overlay->listLength = c.listLength;
        for (bool capture : {false, true}) {
            overlay->events.clear();
            if (capture) {
                run({"vorsett", "--mockup", "scene.json", "--output", "o.png"});
            } else {
                run({"vorsett", "--mockup", "scene.json"});
            }
            runtime->advance(1.0);
            const auto moves = std::count(overlay->events.begin(), overlay->events.end(), "move");
            EXPECT_EQ(moves, static_cast<std::ptrdiff_t>(c.moves)) << "capture " << capture;
            EXPECT_EQ(std::count(overlay->events.begin(), overlay->events.end(), "display"),
                      moves + 1);
        }
    }
}

TEST_F(MockupRunTest, MovesWaitForAVisibleOverlay) {
    folder.write("scene.json",
                 R"({"windows": [{"app": "A"}], "keyboardMovesAfterPresentation": 1})");
    overlay->visible = false;
    run({"vorsett", "--mockup", "scene.json"});
    runtime->advance(1.0);
    EXPECT_EQ(overlay->events, std::vector<std::string>{"open"});
}

TEST_F(MockupRunTest, SettingsAndWorldReachTheOverlay) {
    folder.write("s/p1.png", "x");
    folder.write("s/p2.png", "x");
    folder.write("s/scene.json", R"({
      "density": "comfortable", "splitSafariByProfile": true, "previews": false,
      "numberedShortcuts": false, "storedPreviewAgeSeconds": 30, "previewStatus": "failed",
      "modifiers": ["option"], "groupToggleKey": {"keyCode": 50, "modifierRawValue": 0, "keyLabel": "`"},
      "collapsed": ["A", "Nobody"],
      "applicationKeys": [{"app": "A", "keyCode": 0, "key": "A"}, {"app": "Z", "keyCode": 6, "key": "Z"}],
      "windows": [{"app": "A", "preview": "p1.png", "tabPresentation": "nested"},
                  {"app": "A", "name": "Alpha", "preview": "missing.png", "tabPresentation": "separate"},
                  {"app": "B", "name": "Beta", "preview": "p2.png"}]})");
    run({"vorsett", "--mockup", "s/scene.json"});
    ASSERT_TRUE(overlay->request);
    const MockupOverlayRequest& r = *overlay->request;
    UserDefaults& d = r.settings->defaults();
    EXPECT_EQ(d.stringForKey("overlayTheme"), "mist");
    EXPECT_EQ(d.stringForKey("density"), "comfortable");
    EXPECT_TRUE(d.boolForKey("splitsSafariByProfile"));
    EXPECT_FALSE(d.boolForKey("previewsEnabled"));
    EXPECT_FALSE(d.boolForKey("numberedShortcutsEnabled"));
    EXPECT_EQ(r.settings->displayVisibility(), AppSettings::DisplayVisibility::mainDisplay);
    EXPECT_FALSE(d.hasStoredValue("overlayGeometry"));
    // The later window's presentation is the one stored for the application.
    EXPECT_EQ(r.settings->eligibleWindowTabPresentation("A"),
              EligibleWindowTabPresentation::separate);
    // Application keys and collapsed entries are named by the first window of
    // the application, and by the identifier when that window has no name.
    auto keys = r.settings->applicationKeys();
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].application.name, "A");
    EXPECT_EQ(keys[1].application.name, "Z");
    EXPECT_EQ(keys[0].key->modifierRawValue, 0u);
    EXPECT_TRUE(r.settings->isApplicationGrouped("A"));
    EXPECT_TRUE(r.settings->isApplicationGrouped("Nobody"));

    EXPECT_EQ(r.store->orderedWindows().size(), 3u);
    EXPECT_TRUE(r.previewsUnavailable);
    EXPECT_EQ(r.overlaySearchShortcut.keyCode, 1);
    EXPECT_EQ(r.overlaySearchShortcut.modifierRawValue, 0x80000u);
    EXPECT_EQ(r.overlayGroupToggleShortcut->modifierRawValue, 0x80000u);
    EXPECT_EQ(r.overlayGroupToggleShortcut->keyLabel, "`");

    // The unreadable preview is reported and the others are still seeded.
    EXPECT_EQ(err,
              std::vector<std::string>{"Preview " + (folder.path() / "s/missing.png").string() +
                                       " could not load"});
    ASSERT_EQ(r.previews.size(), 2u);
    EXPECT_EQ(r.previews[1].identity, (WindowIdentity{900000, 1, std::nullopt}));
    EXPECT_DOUBLE_EQ(r.previews[0].capturedAt, runtime->continuousTime() - 30);
    EXPECT_FALSE(exitStatus);
}

TEST_F(MockupRunTest, MoreThanTwelvePreviewsKeepTheMostRecentWithAWarning) {
    std::string windows;
    for (int i = 0; i < 15; ++i) {
        folder.write("p" + std::to_string(i) + ".png", "x");
        windows += std::string(i ? "," : "") + R"({"app": "A", "preview": "p)" + std::to_string(i) +
                   R"(.png"})";
    }
    folder.write("scene.json", R"({"windows": [)" + windows + "]}");
    run({"vorsett", "--mockup", "scene.json"});
    ASSERT_TRUE(overlay->request);
    const auto& previews = overlay->request->previews;
    ASSERT_EQ(previews.size(), 12u);
    // Least recent first: windows 12 down to 1 (window numbers), so the most
    // recent window's image is the last one seeded.
    for (std::size_t i = 0; i < previews.size(); ++i) {
        EXPECT_EQ(previews[i].identity.windowIdentifier, 12u - i);
    }
    ASSERT_EQ(err.size(), 1u);
    EXPECT_EQ(err[0].rfind("warning: 3 preview images left out", 0), 0u) << err[0];
    EXPECT_FALSE(exitStatus);
}

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::size_t entries(const std::filesystem::path& folder) {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                  std::filesystem::directory_iterator()));
}

TEST(MockupImageFileTest, WritesOrReplacesTheFileWhole) {
    test::TemporaryFolder folder;
    // Starts like an option and holds a format directive: only a file name.
    const std::filesystem::path file = folder.path() / "-x %s.png";
    const std::string bytes("\x89PNG\0data", 9);
    EXPECT_EQ(writeMockupImageFile(file, bytes), std::nullopt);
    EXPECT_EQ(contents(file), bytes);

    EXPECT_EQ(writeMockupImageFile(file, "second"), std::nullopt);
    EXPECT_EQ(contents(file), "second");
    EXPECT_EQ(entries(folder.path()), 1u) << "no partial file is left";
}

TEST(MockupImageFileTest, FailuresGiveTheSystemsReasonAndLeaveNothingBehind) {
    test::TemporaryFolder folder;
    std::filesystem::create_directory(folder.path() / "taken");
    folder.write("file", "old");
    struct Case {
        std::filesystem::path target;
        int error;
    };
    const std::vector<Case> cases{
        {folder.path() / "no-such-folder" / "o.png", ENOENT},
        {folder.path() / "taken", EISDIR},
        {folder.path() / "file" / "o.png", ENOTDIR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        EXPECT_EQ(writeMockupImageFile(c.target, "png"), std::string(std::strerror(c.error)));
    }
    EXPECT_EQ(entries(folder.path()), 2u);
    EXPECT_TRUE(std::filesystem::is_empty(folder.path() / "taken"));
    EXPECT_EQ(contents(folder.path() / "file"), "old");
}

}  // namespace
}  // namespace vorsett
