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

}  // namespace
}  // namespace vorsett
