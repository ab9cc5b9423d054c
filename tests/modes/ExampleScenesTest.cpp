#include <gtest/gtest.h>

#include "modes/MockupScene.h"
#include "modes/MockupWorld.h"
#include "platform/Strings.h"

namespace vorsett {
namespace {

// Reads images only by checking that the file is there; the pictures
// themselves are decoded by the Qt side.
class FileCheckingSystem : public MockupWorldSystem {
  public:
    std::vector<std::filesystem::path> missing;
    std::optional<InstalledApplicationInfo> installedApplication(const std::string&) override {
        return std::nullopt;
    }
    std::shared_ptr<const Image> iconForApplication(const std::string&) override { return {}; }
    std::shared_ptr<const Image> genericApplicationIcon() override {
        return drawGenericApplicationIcon();
    }
    std::shared_ptr<const Image> loadImage(const std::filesystem::path& file) override {
        if (!std::filesystem::is_regular_file(file)) {
            missing.push_back(file);
            return nullptr;
        }
        return drawGenericApplicationIcon();
    }
};

TEST(ExampleScenesTest, EveryShippedSceneLoadsAndBuildsItsWorld) {
    const std::filesystem::path folder = resourcesDirectory() / "scenes";
    int scenes = 0;
    for (const char* name : {"workday.json", "search-dark.json", "native-purple.json"}) {
        SCOPED_TRACE(name);
        auto loaded = loadMockupScene((folder / name).string(), "/", "/nonexistent-home");
        ASSERT_TRUE(std::holds_alternative<LoadedMockupScene>(loaded))
            << std::get<MockupSceneLoadFailure>(loaded).description;
        const LoadedMockupScene& scene = std::get<LoadedMockupScene>(loaded);
        EXPECT_EQ(checkMockupWorldLimits(scene.scene), std::nullopt);

        auto environment = makeMockupAppearanceEnvironment(scene.scene, scene.sceneFolder,
                                                           OverlayAppearanceEnvironment{});
        ASSERT_TRUE(std::holds_alternative<OverlayAppearanceEnvironment>(environment))
            << description(std::get<NativeColorFailure>(environment));

        FileCheckingSystem system;
        MockupContent content =
            makeMockupContent(scene.scene, scene.sceneFolder, Rect{0, 0, 1440, 900}, system);
        EXPECT_GE(content.windows.size(), scene.scene.windows.size());
        EXPECT_FALSE(content.previewURLs.empty());
        EXPECT_TRUE(system.missing.empty()) << system.missing.front();
        ++scenes;
    }
    EXPECT_EQ(scenes, 3);
}

TEST(ExampleScenesTest, TheNativeSceneTakesItsAccentFromTheTable) {
    const std::filesystem::path folder = resourcesDirectory() / "scenes";
    auto loaded = loadMockupScene((folder / "native-purple.json").string(), "/", "/");
    ASSERT_TRUE(std::holds_alternative<LoadedMockupScene>(loaded));
    const LoadedMockupScene& scene = std::get<LoadedMockupScene>(loaded);
    auto environment = makeMockupAppearanceEnvironment(scene.scene, scene.sceneFolder,
                                                       OverlayAppearanceEnvironment{});
    ASSERT_TRUE(std::holds_alternative<OverlayAppearanceEnvironment>(environment));
    EXPECT_TRUE(std::get<OverlayAppearanceEnvironment>(environment).isDark);
    EXPECT_EQ(std::get<OverlayAppearanceEnvironment>(environment).accentColor,
              Color::rgb8(0xa5, 0x50, 0xa7));
}

// After an install there is no resources folder beside the user: a scene is
// named by the name it was installed under, and a wrong name lists the
// installed ones. A path the user typed is never swapped for an installed scene.
TEST(ExampleScenesTest, AnInstalledSceneIsFoundByItsName) {
    const std::filesystem::path installed = resourcesDirectory() / "scenes";
    const std::filesystem::path elsewhere = "/nonexistent-folder";
    struct Case {
        const char* given;
        const char* loads;  // the installed scene's file, or nullptr for a failure
    };
    for (const Case& c : std::initializer_list<Case>{{"workday", "workday.json"},
                                                     {"search-dark.json", "search-dark.json"},
                                                     {"./workday", nullptr},
                                                     {"scenes/workday.json", nullptr},
                                                     {"no-such-scene", nullptr},
                                                     {"native-colors", nullptr}}) {
        SCOPED_TRACE(c.given);
        auto loaded = loadMockupScene(c.given, elsewhere, "/nonexistent-home", installed);
        if (c.loads != nullptr) {
            ASSERT_TRUE(std::holds_alternative<LoadedMockupScene>(loaded))
                << std::get<MockupSceneLoadFailure>(loaded).description;
            EXPECT_EQ(std::get<LoadedMockupScene>(loaded).sceneFile,
                      (installed / c.loads).lexically_normal());
        } else {
            ASSERT_TRUE(std::holds_alternative<MockupSceneLoadFailure>(loaded));
        }
    }
    auto unknown = loadMockupScene("no-such-scene", elsewhere, "/nonexistent-home", installed);
    EXPECT_NE(std::get<MockupSceneLoadFailure>(unknown).description.find(
                  "(the installed scenes: native-light, native-purple, search-dark, workday)"),
              std::string::npos)
        << std::get<MockupSceneLoadFailure>(unknown).description;
}

}  // namespace
}  // namespace vorsett
