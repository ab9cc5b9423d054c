#include "platform/ThemedIcons.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/VirtualRuntime.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

// Makes a square image of the wanted size for every file with a ".png"
// suffix, counting the files it decodes and the threads it ran on.
class CountingDecoder : public ImageFileDecoder {
  public:
    explicit CountingDecoder(std::shared_ptr<VirtualRuntime> runtime)
        : runtime_(std::move(runtime)) {}

    std::shared_ptr<const Image> decode(const std::filesystem::path& file, int pixels) override {
        ++decoded;
        if (runtime_->mainQueue()->isCurrent()) {
            ++decodedOnMain;
        }
        if (file.extension() != ".png") {
            return nullptr;
        }
        return std::make_shared<const Image>(
            pixels, pixels, std::vector<std::uint32_t>(std::size_t(pixels) * pixels, 0xFF0000FF));
    }

    std::atomic<int> decoded{0};
    std::atomic<int> decodedOnMain{0};

  private:
    std::shared_ptr<VirtualRuntime> runtime_;
};

class ThemedIconsTest : public ::testing::Test {
  protected:
    ThemedIconsTest() {
        root.write("icons/hicolor/index.theme",
                   "[Icon Theme]\nDirectories=48x48/apps\n[48x48/apps]\nSize=48\n");
        root.write("icons/hicolor/48x48/apps/editor.png", "image");
        root.write("icons/hicolor/48x48/apps/broken.xpm", "not an image");
        IconTheme::Folders folders;
        folders.icons = {root.path() / "icons"};
        theme = std::make_shared<const IconTheme>(IconTheme::load(folders, "hicolor"));
        icons = ThemedIcons::make(
            theme, decoder, [this]() -> Runtime& { return *runtime; }, 48);
        worker = runtime->makeQueue("worker", QualityOfService::utility);
    }

    // The icon as a caller on another queue than the main one sees it.
    std::optional<IconHandle> iconOffMain(const std::string& value) {
        std::optional<IconHandle> handle;
        worker->async([&] { handle = icons->icon(value); });
        runtime->runUntilIdle();
        return handle;
    }

    test::TemporaryFolder root;
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    std::shared_ptr<CountingDecoder> decoder = std::make_shared<CountingDecoder>(runtime);
    std::shared_ptr<const IconTheme> theme;
    std::shared_ptr<ThemedIcons> icons;
    std::shared_ptr<SerialQueue> worker;
};

TEST_F(ThemedIconsTest, OffTheMainQueueAnIconComesAtOnceAndIsDecodedOnce) {
    std::optional<IconHandle> first = iconOffMain("editor");
    ASSERT_TRUE(first);
    std::shared_ptr<const Image> image = icons->image(*first);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 48);

    // The same icon by another name (an absolute path, a suffix) is the same
    // file: one decode, one handle.
    const std::string path = (root.path() / "icons/hicolor/48x48/apps/editor.png").string();
    EXPECT_EQ(iconOffMain("editor"), first);
    EXPECT_EQ(iconOffMain("editor.png"), first);
    EXPECT_EQ(iconOffMain(path), first);
    EXPECT_EQ(decoder->decoded, 1);
    EXPECT_EQ(decoder->decodedOnMain, 0);

    // Icons that are missing or do not decode are nothing, and are not
    // looked for again.
    EXPECT_FALSE(iconOffMain("missing"));
    EXPECT_FALSE(iconOffMain("broken"));
    EXPECT_FALSE(iconOffMain("broken"));
    EXPECT_EQ(decoder->decoded, 2);
    EXPECT_FALSE(icons->image(IconHandle{image->id() + 1000}));
}

TEST_F(ThemedIconsTest, OnTheMainQueueTheWorkIsStartedAndAnsweredLater) {
    // The test's own thread is the main queue of a virtual runtime.
    ASSERT_TRUE(runtime->mainQueue()->isCurrent());
    EXPECT_FALSE(icons->icon("editor"));
    EXPECT_FALSE(icons->icon("editor"));
    EXPECT_EQ(decoder->decoded, 0);

    runtime->runUntilIdle();
    std::optional<IconHandle> handle = icons->icon("editor");
    ASSERT_TRUE(handle);
    EXPECT_TRUE(icons->image(*handle));
    // Asked twice before it ran, decoded once, never on the main queue.
    EXPECT_EQ(decoder->decoded, 1);
    EXPECT_EQ(decoder->decodedOnMain, 0);
    EXPECT_EQ(iconOffMain("editor"), handle);
}

TEST_F(ThemedIconsTest, WorkQueuedForAStoreThatIsGoneDoesNothing) {
    EXPECT_FALSE(icons->icon("editor"));
    icons.reset();
    runtime->runUntilIdle();
    EXPECT_EQ(decoder->decoded, 0);
}

TEST_F(ThemedIconsTest, ADesktopEntryGivesTheIconItNames) {
    const std::filesystem::path entry =
        root.write("applications/editor.desktop",
                   "[Desktop Entry]\nType=Application\nName=Editor\nIcon=editor\nExec=editor\n");
    const std::filesystem::path plain =
        root.write("applications/plain.desktop", "[Desktop Entry]\nType=Application\nName=Plain\n");
    std::optional<IconHandle> fromEntry;
    std::optional<IconHandle> fromPlain;
    std::optional<IconHandle> fromMissing;
    worker->async([&] {
        fromEntry = icons->iconOfDesktopEntry(entry);
        fromPlain = icons->iconOfDesktopEntry(plain);
        fromMissing = icons->iconOfDesktopEntry(root.path() / "applications/gone.desktop");
    });
    runtime->runUntilIdle();
    ASSERT_TRUE(fromEntry);
    EXPECT_EQ(fromEntry, iconOffMain("editor"));
    EXPECT_FALSE(fromPlain);
    EXPECT_FALSE(fromMissing);
}

}  // namespace
}  // namespace vorsett
