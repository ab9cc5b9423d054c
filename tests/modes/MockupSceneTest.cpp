#include "modes/MockupScene.h"

#include <gtest/gtest.h>

#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

MockupScene decodeOrFail(const std::string& json) {
    auto decoded = MockupScene::decode(json);
    if (auto* message = std::get_if<std::string>(&decoded)) {
        ADD_FAILURE() << "did not decode: " << *message << "\n" << json;
        return {};
    }
    return std::get<MockupScene>(decoded);
}

TEST(MockupSceneTest, OnlyWindowsIsRequiredAndEverythingElseIsNotGiven) {
    MockupScene scene = decodeOrFail(R"({"windows": []})");
    EXPECT_TRUE(scene.windows.empty());
    EXPECT_FALSE(scene.appearance);
    EXPECT_FALSE(scene.theme);
    EXPECT_FALSE(scene.density);
    EXPECT_FALSE(scene.keyboardMovesAfterPresentation);
    EXPECT_FALSE(scene.geometry);
    EXPECT_FALSE(scene.applications);
    EXPECT_EQ(scene.modifierMask(), 0x100000u) << "command alone when absent";

    // null is the same as absent; unknown keys are ignored.
    MockupScene nulls = decodeOrFail(
        R"({"windows": [], "theme": null, "selected": null, "somethingElse": {"deep": [1]}})");
    EXPECT_FALSE(nulls.theme);
    EXPECT_FALSE(nulls.selected);
}

TEST(MockupSceneTest, DecodesEveryKindOfField) {
    MockupScene scene = decodeOrFail(R"({
      "appearance": "dark", "theme": "native", "density": "comfortable",
      "increaseContrast": true, "accent": "graphite", "nativeColorTable": "colors.json",
      "previewStatus": "failed", "previewAgeSeconds": 12.5, "storedPreviewAgeSeconds": -3,
      "rootScrollOffset": 40, "selected": 2, "keyboardMovesAfterPresentation": 0,
      "collapsed": ["org.gnome.Nautilus"], "search": "doc", "widenSearch": true,
      "geometry": {"listWidth": 500, "rowCount": 7},
      "applicationKeys": [{"app": "a.b", "keyCode": 11, "key": "B"}],
      "modifiers": ["control", "shift", "control"],
      "groupToggleKey": {"keyCode": 50, "modifierRawValue": 0, "keyLabel": "`"},
      "windows": [{"app": "org.example.Editor", "private": true, "state": "hidden",
                   "states": ["minimized", "hidden"], "activeTab": 1, "tabPresentation": "separate",
                   "tabs": [{"title": "one"}, {"title": "two", "ownCapture": false}]}],
      "applications": [{"app": "org.example.Idle", "states": ["hidden"]}]
    })");
    EXPECT_EQ(scene.appearance, MockupScene::Appearance::dark);
    EXPECT_EQ(scene.theme, OverlayTheme::native);
    EXPECT_EQ(scene.density, Density::comfortable);
    EXPECT_EQ(scene.accent, MockupScene::Accent::graphite);
    EXPECT_EQ(scene.previewStatus, MockupScene::PreviewStatus::failed);
    EXPECT_EQ(scene.storedPreviewAgeSeconds, -3.0);
    EXPECT_EQ(scene.geometry->listWidth, 500.0);
    EXPECT_EQ(scene.geometry->rowCount, 7);
    EXPECT_EQ(scene.applicationKeys->at(0).keyCode, 11);
    EXPECT_EQ(scene.modifierMask(), 0x40000u | 0x20000u);
    EXPECT_EQ(scene.groupToggleKey->keyLabel, "`");
    const MockupWindow& window = scene.windows.at(0);
    EXPECT_EQ(window.isPrivate, true);
    // "state" and "states" together: hidden and minimized.
    EXPECT_EQ(window.combinedState().rawValue, WindowState::hiddenBit | WindowState::minimizedBit);
    EXPECT_EQ(window.tabPresentation, EligibleWindowTabPresentation::separate);
    EXPECT_EQ(window.tabs->at(1).ownCapture, false);
    EXPECT_EQ(scene.applications->at(0).states->size(), 1u);

    EXPECT_EQ(decodeOrFail(R"({"windows": [], "modifiers": []})").modifierMask(), 0u);
}

TEST(MockupSceneTest, DocumentsBreakingARuleFailToDecode) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"no windows", R"({"theme": "mist"})"},
        {"windows null", R"({"windows": null})"},
        {"windows not an array", R"({"windows": {}})"},
        {"not an object", R"([])"},
        {"not JSON", R"({"windows": [)"},
        {"window without app", R"({"windows": [{"title": "x"}]})"},
        {"app null", R"({"windows": [{"app": null}]})"},
        {"tab without title", R"({"windows": [{"app": "a", "tabs": [{}]}]})"},
        {"unknown state", R"({"windows": [{"app": "a", "state": "shaded"}]})"},
        {"state in other case", R"({"windows": [{"app": "a", "states": ["Hidden"]}]})"},
        {"appearance in other case", R"({"windows": [], "appearance": "Dark"})"},
        {"unknown theme", R"({"windows": [], "theme": "aqua"})"},
        {"unknown density", R"({"windows": [], "density": "tight"})"},
        {"bool as number", R"({"windows": [], "previews": 1})"},
        {"bool as string", R"({"windows": [], "openGroup": "true"})"},
        {"text as number", R"({"windows": [], "search": 3})"},
        {"integer with fraction", R"({"windows": [], "selected": 1.5})"},
        {"integer as string", R"({"windows": [], "hovered": "2"})"},
        {"number as string", R"({"windows": [], "previewAgeSeconds": "5"})"},
        {"collapsed entry not text", R"({"windows": [], "collapsed": [1]})"},
        {"application key incomplete", R"({"windows": [], "applicationKeys": [{"app": "a"}]})"},
        {"bad geometry", R"({"windows": [], "geometry": {"rowCount": "9"}})"},
        {"bad shortcut", R"({"windows": [], "groupToggleKey": {"keyCode": 1}})"},
        {"application without app", R"({"windows": [], "applications": [{}]})"},
        {"unknown modifier", R"({"windows": [], "modifiers": ["hyper"]})"},
        // Values the overlay could not carry.
        {"age beyond a billion seconds", R"({"windows": [], "previewAgeSeconds": 1.5e9})"},
        {"negative age beyond", R"({"windows": [], "storedPreviewAgeSeconds": -2e9})"},
        {"huge number", R"({"windows": [], "rootScrollOffset": 1e308})"},
        {"index past 32 bits", R"({"windows": [], "selected": 4294967296})"},
        {"negative index past 32 bits", R"({"windows": [], "hovered": -2147483649})"},
        {"unsigned past 64 bits", R"({"windows": [], "selected": 18446744073709551615})"},
        {"move count past 32 bits",
         R"({"windows": [], "keyboardMovesAfterPresentation": 3000000000})"},
        {"key code past 32 bits",
         R"({"windows": [], "applicationKeys": [{"app": "a", "keyCode": 9999999999, "key": "A"}]})"},
        {"active tab past 32 bits", R"({"windows": [{"app": "a", "activeTab": 5000000000}]})"},
    };
    for (const auto& [name, json] : cases) {
        auto decoded = MockupScene::decode(json);
        ASSERT_TRUE(std::holds_alternative<std::string>(decoded)) << name;
        EXPECT_FALSE(std::get<std::string>(decoded).empty()) << name;
    }
    // The bounds themselves are accepted.
    MockupScene edge = decodeOrFail(
        R"({"windows": [], "previewAgeSeconds": 1e9, "selected": 2147483647, "hovered": -2147483648})");
    EXPECT_EQ(edge.previewAgeSeconds, 1e9);
}

TEST(MockupSceneTest, FailuresNameWhereTheDocumentIsWrong) {
    auto decoded =
        MockupScene::decode(R"({"windows": [{"app": "a"}, {"app": "b", "state": "x"}]})");
    ASSERT_TRUE(std::holds_alternative<std::string>(decoded));
    EXPECT_NE(std::get<std::string>(decoded).find("windows[1].state"), std::string::npos)
        << std::get<std::string>(decoded);
}

TEST(MockupSceneTest, NumbersBeyondWhatTheyCanHoldAreCalledOutOfRange) {
    const std::vector<std::pair<std::string, std::string>> cases{
        // Past 64 bits, so the JSON reader holds it as a floating-point value.
        {R"({"windows": [], "selected": 99999999999999999999999})",
         "selected: 1e+23 is out of the 32-bit range"},
        {R"({"windows": [], "hovered": -1e30})", "hovered: -1e+30 is out of the 32-bit range"},
        {R"({"windows": [], "selected": 4294967296})",
         "selected: 4294967296 is out of the 32-bit range"},
        // Past even a double.
        {R"({"windows": [], "previewAgeSeconds": 1e400})",
         "previewAgeSeconds: the number 1e400 is out of range"},
        {R"({"windows": [{"app": "a"}, {"app": "b", "tabs": [], "activeTab": -2E+999}]})",
         "windows[1].activeTab: the number -2E+999 is out of range"},
        {R"([1, 1e400])", "[1]: the number 1e400 is out of range"},
        // A fraction is still a fraction, and broken text still not JSON.
        {R"({"windows": [], "selected": 1.5})",
         "selected: expected an integer, found a number with a fraction"},
    };
    for (const auto& [json, message] : cases) {
        auto decoded = MockupScene::decode(json);
        ASSERT_TRUE(std::holds_alternative<std::string>(decoded)) << json;
        EXPECT_EQ(std::get<std::string>(decoded), message);
    }
    auto broken = MockupScene::decode(R"({"windows": [)");
    ASSERT_TRUE(std::holds_alternative<std::string>(broken));
    EXPECT_EQ(std::get<std::string>(broken).rfind("the data is not valid JSON: ", 0), 0u)
        << std::get<std::string>(broken);
    auto deep = MockupScene::decode(std::string(200, '['));
    ASSERT_TRUE(std::holds_alternative<std::string>(deep));
    EXPECT_EQ(std::get<std::string>(deep), "the data nests deeper than 128 levels");
}

TEST(MockupSceneTest, PathRuleResolvesAgainstTheSceneFolder) {
    const std::filesystem::path folder = "/tmp/s";
    const std::filesystem::path home = "/home/ada";
    EXPECT_EQ(resolveMockupPath("~/pics/x.png", folder, home), "/home/ada/pics/x.png");
    EXPECT_EQ(resolveMockupPath("~", folder, home), "/home/ada");
    EXPECT_EQ(resolveMockupPath("/opt/x.png", folder, home), "/opt/x.png");
    EXPECT_EQ(resolveMockupPath("img/x.png", folder, home), "/tmp/s/img/x.png");
    EXPECT_EQ(resolveMockupPath("../x.png", folder, home), "/tmp/x.png");
    EXPECT_EQ(resolveMockupPath("./a/./b/../c.png", folder, home), "/tmp/s/a/c.png");
    // Only "~" and "~/" mean the home folder; "~name" is an ordinary name.
    EXPECT_EQ(resolveMockupPath("~bob/x.png", folder, home), "/tmp/s/~bob/x.png");
    // Text that looks like an option or a format is only a file name.
    EXPECT_EQ(resolveMockupPath("-x %s.png", folder, home), "/tmp/s/-x %s.png");
}

TEST(MockupSceneTest, LoadingReportsTheStandardizedPathAndTheMoveCount) {
    test::TemporaryFolder folder;
    folder.write("s/scene.json", R"({"windows": [], "keyboardMovesAfterPresentation": 2})");
    folder.write("s/bad.json", R"({"windows": [], "keyboardMovesAfterPresentation": -1})");
    folder.write("s/zero.json", R"({"windows": [], "keyboardMovesAfterPresentation": 0})");

    auto loaded = loadMockupScene("s/./x/../scene.json", folder.path(), "/home/ada");
    ASSERT_TRUE(std::holds_alternative<LoadedMockupScene>(loaded));
    EXPECT_EQ(std::get<LoadedMockupScene>(loaded).sceneFile, folder.path() / "s/scene.json");
    EXPECT_EQ(std::get<LoadedMockupScene>(loaded).sceneFolder, folder.path() / "s");
    EXPECT_EQ(std::get<LoadedMockupScene>(loaded).keyboardMoves, 2);

    auto zero = loadMockupScene((folder.path() / "s/zero.json").string(), "/", "/home/ada");
    ASSERT_TRUE(std::holds_alternative<LoadedMockupScene>(zero));
    EXPECT_EQ(std::get<LoadedMockupScene>(zero).keyboardMoves, 0);

    auto negative = loadMockupScene("s/bad.json", folder.path(), "/home/ada");
    ASSERT_TRUE(std::holds_alternative<MockupSceneLoadFailure>(negative));
    EXPECT_EQ(std::get<MockupSceneLoadFailure>(negative).description,
              "invalidKeyboardMoveCount(-1)");

    auto missing = loadMockupScene("s/../nothing.json", folder.path(), "/home/ada");
    ASSERT_TRUE(std::holds_alternative<MockupSceneLoadFailure>(missing));
    EXPECT_EQ(std::get<MockupSceneLoadFailure>(missing).sceneFile, folder.path() / "nothing.json");
}

TEST(MockupSceneTest, OnlyRegularFilesOfAScenesSizeAreRead) {
    test::TemporaryFolder folder;
    std::filesystem::create_directory(folder.path() / "folder.json");
    // Sparse: large on the surface, nothing on the disk.
    std::filesystem::path huge = folder.write("huge.json", "");
    std::filesystem::resize_file(huge, maximumMockupDocumentSize + 1);
    struct Case {
        std::string path;
        std::string descriptionEnd;
    };
    const std::vector<Case> cases{
        {"folder.json", "it is not a regular file"},
        {"huge.json", "it is larger than 16777216 bytes"},
        // Endless: refused, never read.
        {"/dev/zero", "it is not a regular file"},
        {"missing.json", "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto loaded = loadMockupScene(c.path, folder.path(), "/home/ada");
        ASSERT_TRUE(std::holds_alternative<MockupSceneLoadFailure>(loaded));
        const std::string& description = std::get<MockupSceneLoadFailure>(loaded).description;
        EXPECT_TRUE(description.ends_with(c.descriptionEnd)) << description;
    }
}

TEST(MockupSceneTest, ColourTextIsExactlyAHashAndSixHexDigits) {
    auto parse = [](std::string_view text) { return parseMockupColor(text); };
    ASSERT_TRUE(std::holds_alternative<Color>(parse("#00ff80")));
    Color c = std::get<Color>(parse("#00ff80"));
    EXPECT_EQ(c.red, 0.0);
    EXPECT_EQ(c.green, 1.0);
    EXPECT_EQ(c.blue, 128 / 255.0);
    EXPECT_EQ(c.alpha, 1.0);
    EXPECT_EQ(std::get<Color>(parse("#abcdef")), std::get<Color>(parse("#ABCDEF")));

    for (std::string_view bad : {"#00ff8", "#00ff800", "00ff80", "#00fg80", "#+0ff80", "", "#",
                                 "#00 ff8", "＃00ff80", "#00ff8é"}) {
        auto result = parse(bad);
        ASSERT_TRUE(std::holds_alternative<NativeColorTableError>(result)) << bad;
        EXPECT_EQ(std::get<NativeColorTableError>(result).description(),
                  "Native color table has invalid sRGB color " + std::string(bad) +
                      "; expected #RRGGBB.");
    }
}

constexpr const char* colorTable = R"([
  {"accent": "blue", "appearance": "light", "increaseContrast": false, "macOSVersion": "26.0",
   "selectedContentBackgroundColor": "#0064e1", "controlAccentColor": "#007aff"},
  {"accent": "blue", "appearance": "dark", "increaseContrast": false, "macOSVersion": "26.0",
   "selectedContentBackgroundColor": "#0059d1", "controlAccentColor": "#0a84ff"},
  {"accent": "blue", "appearance": "dark", "increaseContrast": false, "macOSVersion": "26.1",
   "selectedContentBackgroundColor": "#111111", "controlAccentColor": "#222222"},
  {"accent": "purple", "appearance": "light", "increaseContrast": true, "macOSVersion": "26.0",
   "selectedContentBackgroundColor": "#zzzzzz", "controlAccentColor": "#12345"},
  {"accent": "yellow", "appearance": "light", "increaseContrast": false, "macOSVersion": "26.0",
   "selectedContentBackgroundColor": "#nothex", "controlAccentColor": "#ffc600"}
])";

TEST(MockupSceneTest, NativeColourLookupTakesTheFirstMatchAndChecksOnlyItsColours) {
    using A = MockupScene::Accent;
    using P = MockupScene::Appearance;
    auto first = findNativeColorRecord(colorTable, A::blue, P::dark, false);
    ASSERT_TRUE(std::holds_alternative<NativeColorRecord>(first));
    EXPECT_EQ(std::get<NativeColorRecord>(first).controlAccentColor, "#0a84ff");

    // The broken purple record does not matter to others.
    EXPECT_TRUE(std::holds_alternative<NativeColorRecord>(
        findNativeColorRecord(colorTable, A::blue, P::light, false)));

    struct Case {
        A accent;
        P appearance;
        bool contrast;
        std::string description;
    };
    const std::vector<Case> failures{
        {A::blue, P::dark, true,
         "Native color table has no record for blue, dark, increaseContrast=true."},
        {A::graphite, P::light, false,
         "Native color table has no record for graphite, light, increaseContrast=false."},
        // The accent colour is checked first.
        {A::purple, P::light, true,
         "Native color table has invalid sRGB color #12345; expected #RRGGBB."},
        {A::yellow, P::light, false,
         "Native color table has invalid sRGB color #nothex; expected #RRGGBB."},
    };
    for (const Case& c : failures) {
        auto result = findNativeColorRecord(colorTable, c.accent, c.appearance, c.contrast);
        ASSERT_TRUE(std::holds_alternative<NativeColorFailure>(result)) << c.description;
        EXPECT_EQ(description(std::get<NativeColorFailure>(result)), c.description);
    }

    // A table that breaks the decoding rules fails with the decoder's message.
    for (const char* broken :
         {R"({})", R"([{"accent": "blue"}])",
          R"([{"accent": "Blue", "appearance": "light", "increaseContrast": false,
              "macOSVersion": "1", "selectedContentBackgroundColor": "#000000",
              "controlAccentColor": "#000000"}])"}) {
        auto result = findNativeColorRecord(broken, A::blue, P::light, false);
        ASSERT_TRUE(std::holds_alternative<NativeColorFailure>(result)) << broken;
        EXPECT_TRUE(std::holds_alternative<std::string>(std::get<NativeColorFailure>(result)));
    }
    EXPECT_EQ(NativeColorTableError{}.description(),
              "Native mockup requires nativeColorTable with recorded macOS colors.");
}

}  // namespace
}  // namespace vorsett
