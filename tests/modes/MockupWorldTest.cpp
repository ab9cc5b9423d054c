#include "modes/MockupWorld.h"

#include <gtest/gtest.h>

#include <map>

#include "support/TemporaryFolder.h"
#include "support/WindowIdentities.h"

namespace vorsett {
namespace {

// A machine with a chosen set of installed applications, where every image
// file whose name does not contain "broken" reads as a small image.
class FakeWorldSystem : public MockupWorldSystem {
  public:
    std::map<std::string, InstalledApplicationInfo> installed;
    std::vector<std::filesystem::path> imagesRead;
    std::map<std::string, int> lookups;
    std::map<std::string, int> iconsAsked;

    std::optional<InstalledApplicationInfo> installedApplication(
        const std::string& bundleIdentifier) override {
        ++lookups[bundleIdentifier];
        auto found = installed.find(bundleIdentifier);
        if (found == installed.end()) {
            return std::nullopt;
        }
        return found->second;
    }
    std::shared_ptr<const Image> iconForApplication(const std::string& location) override {
        ++iconsAsked[location];
        return installedIcons.try_emplace(location, makeImage()).first->second;
    }
    std::shared_ptr<const Image> genericApplicationIcon() override { return generic; }
    std::shared_ptr<const Image> loadImage(const std::filesystem::path& file) override {
        imagesRead.push_back(file);
        if (file.string().find("broken") != std::string::npos) {
            return nullptr;
        }
        return makeImage();
    }

    static std::shared_ptr<const Image> makeImage() {
        return std::make_shared<const Image>(2, 2, std::vector<std::uint32_t>(4, 0xFF000000u));
    }

    std::shared_ptr<const Image> generic = makeImage();
    std::map<std::string, std::shared_ptr<const Image>> installedIcons;
};

MockupScene decode(const std::string& json) {
    auto decoded = MockupScene::decode(json);
    if (auto* message = std::get_if<std::string>(&decoded)) {
        ADD_FAILURE() << *message;
        return {};
    }
    return std::get<MockupScene>(decoded);
}

const std::filesystem::path folder = "/tmp/s";
const Rect display{0, 0, 1440, 900};

struct WorldTest : ::testing::Test {
    FakeWorldSystem system;
    MockupContent make(const std::string& json) {
        return makeMockupContent(decode(json), folder, display, system);
    }
};

using test::id;

TEST_F(WorldTest, ProcessAndWindowNumbersFollowTheSceneOrder) {
    MockupContent content = make(R"({
      "windows": [{"app": "X"}, {"app": "Y"}, {"app": "X"}],
      "applications": [{"app": "X"}, {"app": "Z"}]})");
    ASSERT_EQ(content.windows.size(), 3u);
    EXPECT_EQ(content.windows[0].identity, id(900000, 1));
    EXPECT_EQ(content.windows[1].identity, id(900001, 2));
    EXPECT_EQ(content.windows[2].identity, id(900000, 3));
    ASSERT_EQ(content.applications.size(), 2u);
    EXPECT_EQ(content.applications[0].processIdentifier, 950000);
    EXPECT_EQ(content.applications[1].processIdentifier, 950001);

    const WindowModel& plain = content.windows[0];
    EXPECT_EQ(plain.captureWindowIdentifier, 1u);
    EXPECT_EQ(plain.title, "");
    EXPECT_EQ(plain.frame, display);
    EXPECT_EQ(plain.destinationKind, WindowDestinationKind::window);
    EXPECT_TRUE(plain.allowsPreviewCapture);
    EXPECT_FALSE(plain.countsAsSeparateWindow);
    EXPECT_FALSE(plain.parentIdentity);
    EXPECT_FALSE(plain.profile);
    EXPECT_EQ(checkMockupWorldLimits(decode(R"({"windows": [{"app": "X"}]})")), std::nullopt);
}

TEST_F(WorldTest, TabsWithPreviewsHaveTheirOwnCaptureNumbers) {
    MockupContent content = make(R"({"windows": [{"app": "A"}, {"app": "A"}, {"app": "A"},
      {"app": "A", "title": "Host", "tabs": [{"title": "t0", "preview": "p0.png"},
        {"title": "t1", "preview": "p1.png"}, {"title": "t2", "preview": "/abs/p2.png"}]}]})");
    ASSERT_EQ(content.windows.size(), 7u);
    const WindowIdentity host = id(900000, 4);
    EXPECT_EQ(content.windows[3].identity, host) << "the window's own record comes first";
    for (std::size_t i = 0; i < 3; ++i) {
        const WindowModel& tab = content.windows[4 + i];
        EXPECT_EQ(tab.identity, id(900000, 4, i + 1));
        EXPECT_EQ(tab.captureWindowIdentifier, 10300u + i);
        EXPECT_EQ(tab.destinationKind, WindowDestinationKind::nestedTab);
        EXPECT_EQ(tab.parentIdentity, host);
        EXPECT_EQ(tab.containerIdentity, host);
        EXPECT_EQ(tab.childOrder, static_cast<std::int64_t>(i));
        EXPECT_EQ(tab.containerTitle, "Host");
        EXPECT_EQ(tab.isFrontTab, i == 0);
    }
    EXPECT_EQ(content.previewURL(id(900000, 4, 1)), "/tmp/s/p0.png");
    EXPECT_EQ(content.previewURL(id(900000, 4, 3)), "/abs/p2.png");
    EXPECT_FALSE(content.previewURL(host));
}

TEST_F(WorldTest, TheFrontTabSharesTheWindowsCaptureAndPreview) {
    MockupContent content = make(R"({"windows": [
      {"app": "A", "preview": "w.png", "tabs": [{"title": "a"}, {"title": "b"}]},
      {"app": "A", "preview": "w2.png", "tabs": [{"title": "a", "ownCapture": false}, {"title": "b"}]},
      {"app": "A", "preview": "w3.png", "activeTab": 5, "tabs": [{"title": "a"}, {"title": "b"}, {"title": "c"}]},
      {"app": "A", "preview": "w4.png", "tabs": [{"title": "a", "ownCapture": true}]}]})");
    // Window 1: tab 0 in front with the window's number and picture, tab 1 without.
    EXPECT_EQ(content.windows[1].captureWindowIdentifier, 1u);
    EXPECT_TRUE(content.windows[1].isFrontTab);
    EXPECT_EQ(content.windows[2].captureWindowIdentifier, 0u);
    EXPECT_EQ(content.previewURL(id(900000, 1)), "/tmp/s/w.png");
    EXPECT_EQ(content.previewURL(id(900000, 1, 1)), "/tmp/s/w.png");
    EXPECT_FALSE(content.previewURL(id(900000, 1, 2)));
    // Window 2: a front tab without a capture gets no picture either.
    EXPECT_EQ(content.windows[4].captureWindowIdentifier, 0u);
    EXPECT_TRUE(content.windows[4].isFrontTab);
    EXPECT_FALSE(content.previewURL(id(900000, 2, 1)));
    // Window 3: "activeTab" 5 of three tabs leaves no front tab.
    for (std::size_t i = 7; i < 10; ++i) {
        EXPECT_FALSE(content.windows[i].isFrontTab);
        EXPECT_EQ(content.windows[i].captureWindowIdentifier, 0u);
    }
    // Window 4: a tab with its own capture keeps it and does not borrow the picture.
    EXPECT_EQ(content.windows[11].captureWindowIdentifier, 10300u);
    EXPECT_FALSE(content.previewURL(id(900000, 4, 1)));
}

TEST_F(WorldTest, SeparateTabsReplaceTheirWindowsRecord) {
    MockupContent content = make(R"({"windows": [
      {"app": "A", "preview": "w.png", "tabPresentation": "separate", "tabs": [{"title": "a"}]},
      {"app": "A", "tabPresentation": "separate"}]})");
    ASSERT_EQ(content.windows.size(), 2u);
    const WindowModel& tab = content.windows[0];
    EXPECT_EQ(tab.identity, id(900000, 1, 1));
    EXPECT_EQ(tab.destinationKind, WindowDestinationKind::windowLevelDestination);
    EXPECT_FALSE(tab.parentIdentity);
    EXPECT_EQ(tab.containerIdentity, id(900000, 1));
    EXPECT_EQ(content.previewURL(id(900000, 1)), "/tmp/s/w.png");
    // Without tabs the window keeps its record.
    EXPECT_EQ(content.windows[1].identity, id(900000, 2));
    EXPECT_EQ(content.windows[1].destinationKind, WindowDestinationKind::window);
}

TEST_F(WorldTest, WorkspaceWindowsHangOffTheFirstWorkspaceWindowOfTheirApplication) {
    MockupContent content = make(R"({"windows": [
      {"app": "S", "workspace": "Alpha", "title": "general", "preview": "a.png",
       "private": true, "profile": "Work", "tabs": [{"title": "ignored"}]},
      {"app": "S", "workspace": "Beta", "workspaceIcon": "broken.png"},
      {"app": "S", "workspace": "Gamma", "workspaceIcon": "g.png"}]})");
    ASSERT_EQ(content.windows.size(), 3u);
    const WindowIdentity host = id(900000, 1);
    const WindowModel& first = content.windows[0];
    const WindowModel& second = content.windows[1];
    EXPECT_EQ(first.title, "Alpha - general");
    EXPECT_EQ(first.containerTitle, "general - Alpha - Slack");
    EXPECT_EQ(first.identity.windowIdentifier, 1u);
    EXPECT_TRUE(first.identity.accessibilityIdentifier);
    EXPECT_TRUE(first.allowsPreviewCapture);
    EXPECT_TRUE(first.countsAsSeparateWindow);
    EXPECT_TRUE(first.activatesThroughMenuItem);
    EXPECT_FALSE(first.profile) << "a workspace window never has a profile";
    EXPECT_EQ(first.destinationKind, WindowDestinationKind::windowLevelDestination);
    EXPECT_EQ(first.childOrder, 0);
    EXPECT_EQ(content.previewURL(first.identity), "/tmp/s/a.png");

    EXPECT_EQ(second.title, "Beta");
    EXPECT_EQ(second.identity.windowIdentifier, 1u);
    EXPECT_EQ(second.captureWindowIdentifier, 1u);
    EXPECT_EQ(second.containerIdentity, host);
    EXPECT_EQ(second.containerTitle, "general - Alpha - Slack");
    EXPECT_EQ(second.childOrder, 1);
    EXPECT_FALSE(second.allowsPreviewCapture);
    EXPECT_FALSE(second.workspaceIcon) << "an unreadable workspace icon is left out";
    EXPECT_TRUE(content.windows[2].workspaceIcon);
    EXPECT_NE(first.identity.accessibilityIdentifier, second.identity.accessibilityIdentifier);
}

TEST_F(WorldTest, ProfilesNamesAndIconsFallBackInOrder) {
    system.installed["org.installed.App"] = {"/usr/share/applications/org.installed.App.desktop",
                                             "Installed App"};
    MockupContent content = make(R"({"windows": [
      {"app": "B", "private": true, "profile": "Work", "profileIcon": "briefcase"},
      {"app": "B", "profile": "Work", "profileIcon": "briefcase", "name": "Later Name"},
      {"app": "U"},
      {"app": "org.installed.App"},
      {"app": "org.installed.App", "icon": "broken.png"},
      {"app": "U", "icon": "icon.png"}],
      "applications": [{"app": "ghost/../app"}, {"app": "org.installed.App", "name": "Own"}]})");
    const WindowModel& privateWindow = content.windows[0];
    ASSERT_TRUE(privateWindow.profile);
    EXPECT_TRUE(privateWindow.profile->isPrivate);
    EXPECT_EQ(privateWindow.profile->symbolName, "sunglasses.fill");
    EXPECT_EQ(privateWindow.profile->name, "Private Browsing");
    EXPECT_EQ(content.windows[1].profile, (WindowProfile{"Work", "briefcase", false}));

    // Not installed, no name, no icon: the "app" text and the generic icon.
    EXPECT_EQ(content.windows[2].applicationName, "U");
    EXPECT_EQ(content.windows[2].applicationIcon, IconHandle{system.generic->id()});
    // Installed: its own name and icon, also when the scene's icon is unreadable.
    EXPECT_EQ(content.windows[3].applicationName, "Installed App");
    EXPECT_EQ(content.windows[4].applicationIcon, content.windows[3].applicationIcon);
    EXPECT_NE(content.windows[3].applicationIcon, IconHandle{system.generic->id()});
    // A readable scene icon wins, and its image is there to draw.
    ASSERT_TRUE(content.windows[5].applicationIcon);
    EXPECT_TRUE(content.iconImages.count(content.windows[5].applicationIcon->imageIdentifier));
    EXPECT_NE(content.windows[5].applicationIcon, IconHandle{system.generic->id()});

    // An application that is not installed gets a made-up location in one
    // file name, whatever its text holds.
    EXPECT_EQ(content.applications[0].name, "ghost/../app");
    EXPECT_EQ(content.applications[0].url, "/Applications/ghost:..:app.app");
    EXPECT_EQ(content.applications[0].bundleIdentifier, "ghost/../app");
    EXPECT_EQ(content.applications[1].name, "Own");
    EXPECT_EQ(content.applications[1].url, "/usr/share/applications/org.installed.App.desktop");
}

TEST_F(WorldTest, ALaterPreviewForTheSameIdentityReplacesTheEarlierInPlace) {
    MockupContent content = make(R"({"windows": [
      {"app": "A", "preview": "one.png", "tabs": [{"title": "t"}]},
      {"app": "B", "preview": "two.png"}]})");
    ASSERT_EQ(content.previewURLs.size(), 3u);
    EXPECT_EQ(content.previewURLs[0].first, id(900000, 1));
    EXPECT_EQ(content.previewURLs[1].first, id(900000, 1, 1));
    EXPECT_EQ(content.previewURLs[2].first, id(900001, 2));
}

struct AppearanceCase {
    std::string name;
    std::string scene;
    OverlayAppearanceEnvironment system;
    bool expectDark;
    std::optional<Color> expectAccent;  // the system's when absent
    std::optional<std::string> expectFailure;
};

TEST(MockupAppearanceTest, EnvironmentComesFromTheSceneOverTheSystem) {
    OverlayAppearanceEnvironment darkSystem;
    darkSystem.isDark = true;
    darkSystem.accentColor = Color::rgb8(1, 2, 3);
    darkSystem.selectionColor = Color::rgb8(4, 5, 6);
    OverlayAppearanceEnvironment lightSystem;
    lightSystem.increaseContrast = true;

    const std::string table = R"([
      {"accent": "purple", "appearance": "dark", "increaseContrast": false, "macOSVersion": "26",
       "selectedContentBackgroundColor": "#102030", "controlAccentColor": "#405060"},
      {"accent": "blue", "appearance": "light", "increaseContrast": true, "macOSVersion": "26",
       "selectedContentBackgroundColor": "#aabbcc", "controlAccentColor": "#ddeeff"}])";
    std::vector<std::filesystem::path> reads;
    auto readFile =
        [&](const std::filesystem::path& file) -> std::variant<std::string, std::string> {
        reads.push_back(file);
        if (file == "/tmp/s/colors.json") {
            return std::variant<std::string, std::string>(std::in_place_index<0>, table);
        }
        return std::variant<std::string, std::string>(std::in_place_index<1>, "no such file");
    };

    const std::vector<AppearanceCase> cases{
        {"light scene on a dark system keeps the system's colours",
         R"({"windows": [], "appearance": "light"})",
         darkSystem,
         false,
         Color::rgb8(1, 2, 3),
         {}},
        {"mist never reads the table",
         R"({"windows": [], "accent": "purple",
           "nativeColorTable": "missing.json"})",
         darkSystem,
         true,
         Color::rgb8(1, 2, 3),
         {}},
        {"native takes the matching record",
         R"({"windows": [], "theme": "native",
           "accent": "purple", "nativeColorTable": "colors.json", "increaseContrast": false})",
         darkSystem,
         true,
         Color::rgb8(0x40, 0x50, 0x60),
         {}},
        {"native defaults to blue and the system's contrast",
         R"({"windows": [],
           "theme": "native", "nativeColorTable": "colors.json"})",
         lightSystem,
         false,
         Color::rgb8(0xdd, 0xee, 0xff),
         {}},
        {"native without a table",
         R"({"windows": [], "theme": "native"})",
         darkSystem,
         true,
         {},
         "Native mockup requires nativeColorTable with recorded macOS colors."},
        {"native without a matching record",
         R"({"windows": [], "theme": "native",
           "appearance": "dark", "nativeColorTable": "colors.json"})",
         lightSystem,
         true,
         {},
         "Native color table has no record for blue, dark, increaseContrast=true."},
        {"native with an unreadable table",
         R"({"windows": [], "theme": "native",
           "nativeColorTable": "gone.json"})",
         darkSystem,
         true,
         {},
         "no such file"},
    };
    for (const AppearanceCase& c : cases) {
        reads.clear();
        auto result = makeMockupAppearanceEnvironment(decode(c.scene), folder, c.system, readFile);
        if (c.expectFailure) {
            ASSERT_TRUE(std::holds_alternative<NativeColorFailure>(result)) << c.name;
            EXPECT_EQ(description(std::get<NativeColorFailure>(result)), *c.expectFailure)
                << c.name;
            continue;
        }
        ASSERT_TRUE(std::holds_alternative<OverlayAppearanceEnvironment>(result)) << c.name;
        const auto& environment = std::get<OverlayAppearanceEnvironment>(result);
        EXPECT_EQ(environment.isDark, c.expectDark) << c.name;
        EXPECT_EQ(environment.accentColor, *c.expectAccent) << c.name;
        if (c.scene.find("native") == std::string::npos) {
            EXPECT_TRUE(reads.empty()) << c.name;
            EXPECT_EQ(environment.selectionColor, c.system.selectionColor) << c.name;
        }
    }
}

TEST_F(WorldTest, TheMachineIsAskedOnceAboutEachApplicationAndImage) {
    system.installed["X"] = {"/apps/x.desktop", "Ex"};
    MockupContent content = make(R"({
      "windows": [{"app": "X", "icon": "i.png"}, {"app": "Y"}, {"app": "X", "icon": "i.png"},
                  {"app": "X"}, {"app": "X", "workspace": "W", "workspaceIcon": "i.png"},
                  {"app": "Y", "name": "Why", "tabs": [{"title": "t"}]}],
      "applications": [{"app": "X"}, {"app": "Z", "icon": "i.png"}]})");
    const std::map<std::string, int> once{{"X", 1}, {"Y", 1}, {"Z", 1}};
    EXPECT_EQ(system.lookups, once);
    EXPECT_EQ(system.imagesRead, std::vector<std::filesystem::path>{folder / "i.png"});
    EXPECT_EQ((system.iconsAsked), (std::map<std::string, int>{{"/apps/x.desktop", 1}}));
    // What was asked once is what every record shows.
    ASSERT_EQ(content.windows.size(), 7u);
    EXPECT_EQ(content.windows[0].applicationIcon, content.windows[2].applicationIcon);
    EXPECT_NE(content.windows[0].applicationIcon, content.windows[3].applicationIcon);
    EXPECT_EQ(content.windows[3].applicationName, "Ex");
    EXPECT_EQ(content.windows[3].applicationIcon, content.applications[0].icon);
    EXPECT_EQ(content.windows[5].applicationName, "Why");
    EXPECT_EQ(content.windows[1].applicationName, "Y");
}

TEST(MockupWorldNumbersTest, CaptureNumbersFollowTheirRule) {
    EXPECT_EQ(MockupWorldNumbers::windowNumber(0), 1u);
    EXPECT_EQ(MockupWorldNumbers::tabCaptureNumber(3, 2), 10302u);
    EXPECT_EQ(MockupWorldNumbers::tabCaptureNumber(0, 0), 10000u);
}

}  // namespace
}  // namespace vorsett

namespace vorsett {
namespace {

TEST(DesktopEntryApplicationLookupTest, FindsEntriesByDesktopFileIdOnly) {
    test::TemporaryFolder folder;
    const std::string entry = "[Desktop Entry]\nType=Application\nName=Text Editor\n";
    folder.write("apps/org.example.Editor.desktop", entry);
    folder.write("apps/kde/org.example.Viewer.desktop",
                 "[Desktop Entry]\nType=Application\nName=Viewer\n");
    folder.write("apps/org.example.Hidden.desktop",
                 "[Desktop Entry]\nType=Application\nName=Hidden\nNoDisplay=true\n");
    folder.write("secret.desktop", entry);
    DesktopEntryApplicationLookup lookup({(folder.path() / "apps").string()});

    auto editor = lookup.find("org.example.Editor");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->name, "Text Editor");
    EXPECT_EQ(editor->location, (folder.path() / "apps/org.example.Editor.desktop").string());
    EXPECT_TRUE(lookup.find("kde-org.example.Viewer"));
    EXPECT_FALSE(lookup.find("kde/org.example.Viewer"));
    EXPECT_FALSE(lookup.find("org.example.Hidden"));
    // The identifier is compared, never followed as a path.
    EXPECT_FALSE(lookup.find("../secret"));
    EXPECT_FALSE(lookup.find("org.example.Missing"));

    // The folders are read once, at the first question; the rest are
    // answered from what was read then.
    folder.write("apps/org.example.Later.desktop", entry);
    EXPECT_FALSE(lookup.find("org.example.Later"));
    EXPECT_TRUE(DesktopEntryApplicationLookup({(folder.path() / "apps").string()})
                    .find("org.example.Later"));
}

}  // namespace
}  // namespace vorsett
