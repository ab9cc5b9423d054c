#include <gtest/gtest.h>

#include <fstream>

#include "integrations/Sha256.h"
#include "integrations/SlackWorkspaceIconStore.h"
#include "platform/Installed.h"
#include "platform/Log.h"
#include "platform/VirtualRuntime.h"
#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedPorts.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using test::TemporaryFolder;

// Decodes "image WxH" into a blank image of that size; anything else is no image.
class TextImageDecoder : public ImageDataDecoder {
  public:
    std::shared_ptr<const Image> decode(std::string_view bytes) override {
        int width = 0;
        int height = 0;
        if (std::sscanf(std::string(bytes.substr(0, 40)).c_str(), "image %dx%d", &width, &height) !=
                2 ||
            width <= 0 || height <= 0) {
            return nullptr;
        }
        return std::make_shared<const Image>(width, height, std::vector<uint32_t>{});
    }
};

std::string stateFile(const std::string& workspaces) {
    return R"({"workspaces": {)" + workspaces + "}}";
}

const std::string acme =
    R"("T1": {"name": " Acme ", "icon": {"image_88": "https://a.slack-edge.com/acme-88.png", "image_68": "https://a.slack-edge.com/acme-68.png"}})";

struct IconWorld {
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    TemporaryFolder home;
    std::shared_ptr<SerialQueue> queue =
        runtime->makeQueue("tracker", QualityOfService::userInitiated);
    std::vector<std::pair<std::string, SlackWorkspaceIconStore::FetchCompletion>> fetches;
    std::shared_ptr<SlackWorkspaceIconStore> store;
    int updates = 0;

    explicit IconWorld(const std::string& state = stateFile(acme),
                       std::filesystem::path cache = {}) {
        home.write(".config/Slack/storage/root-state.json", state);
        SlackWorkspaceIconStore::Configuration configuration;
        configuration.rootStateFiles = {home.path() / ".config/Slack/storage/root-state.json"};
        configuration.cacheDirectory =
            cache.empty() ? home.path() / "cache/SlackWorkspaceIcons" : cache;
        configuration.queue = queue;
        configuration.fetch = [this](const std::string& url,
                                     SlackWorkspaceIconStore::FetchCompletion completion) {
            fetches.emplace_back(url, std::move(completion));
        };
        configuration.decoder = std::make_shared<TextImageDecoder>();
        store = SlackWorkspaceIconStore::make(std::move(configuration));
    }

    std::map<std::string, std::shared_ptr<const Image>> icons(std::vector<std::string> names) {
        std::map<std::string, std::shared_ptr<const Image>> result;
        queue->sync([&] { result = store->icons(names, [this] { ++updates; }); });
        return result;
    }
    void deliver(std::size_t index, std::optional<std::string> data) {
        fetches.at(index).second(std::move(data));
        runtime->runUntilIdle();
    }
};

TEST(SlackWorkspaceIconStore, TheStateFileChoosesOneHttpsIconOnTheIconHostPerWorkspace) {
    const std::string state = stateFile(
        acme + "," +
        R"("T2": {"name": "Beta", "icon": {"image_88": 88, "image_68": "https://slack-edge.com/b.png"}},)"
        R"("T3": {"name": "Gamma", "icon": {"image_88": "http://a.slack-edge.com/g.png", "image_68": "https://a.slack-edge.com/g68.png"}},)"
        R"("T4": {"name": "Delta", "icon": {"image_88": "HTTPS://a.slack-edge.com/d.png"}},)"
        R"("T5": {"name": "Eps", "icon": {"image_88": "https://evilslack-edge.com/e.png"}},)"
        R"("T6": {"name": "Zeta", "icon": {"image_88": "https://CDN.Slack-Edge.COM/z.png"}},)"
        R"("T7": {"name": "  ", "icon": {"image_88": "https://a.slack-edge.com/x.png"}},)"
        R"("T8": {"name": "Eta", "icon": "https://a.slack-edge.com/x.png"},)"
        R"("T9": {"name": "Theta", "icon": {"image_88": "not a url"}},)"
        R"("T10": 5)");
    EXPECT_EQ(SlackWorkspaceIconStore::iconAddresses(state),
              (std::map<std::string, std::string>{
                  {"Acme", "https://a.slack-edge.com/acme-88.png"},
                  {"Beta", "https://slack-edge.com/b.png"},
                  {"Zeta", "https://CDN.Slack-Edge.COM/z.png"},
              }));
    EXPECT_TRUE(SlackWorkspaceIconStore::iconAddresses("[1, 2]").empty());
    EXPECT_TRUE(SlackWorkspaceIconStore::iconAddresses("{\"workspaces\": [] }").empty());
    EXPECT_TRUE(SlackWorkspaceIconStore::iconAddresses("{not json").empty());
}

TEST(SlackWorkspaceIconStore, TwoRequestsStartOneDownloadWhoseImageIsKeptAndCached) {
    IconWorld world;
    EXPECT_TRUE(world.icons({"Acme", "Nobody"}).empty());
    EXPECT_TRUE(world.icons({"Acme"}).empty());
    ASSERT_EQ(world.fetches.size(), 1u) << "one download per address; none for unknown names";
    EXPECT_EQ(world.fetches[0].first, "https://a.slack-edge.com/acme-88.png");

    world.deliver(0, std::string("image 88x88"));
    EXPECT_EQ(world.updates, 1);
    auto icons = world.icons({"Acme"});
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons["Acme"]->pixelWidth(), 88);
    const auto file = world.home.path() / "cache/SlackWorkspaceIcons" /
                      sha256Hex("https://a.slack-edge.com/acme-88.png");
    std::ifstream cached(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cached), {}), "image 88x88");

    // A later launch finds the file without downloading.
    IconWorld later;
    std::filesystem::create_directories(later.home.path() / "cache/SlackWorkspaceIcons");
    std::filesystem::copy_file(file,
                               later.home.path() / "cache/SlackWorkspaceIcons" / file.filename());
    EXPECT_EQ(later.icons({"Acme"}).size(), 1u);
    EXPECT_TRUE(later.fetches.empty());
}

TEST(SlackWorkspaceIconStore, FailedOrOversizedDownloadsAreLoggedAndTriedAgain) {
    struct Case {
        std::optional<std::string> body;
        bool accepted;
    };
    std::string exact = "image 8x8";
    exact.resize(1'000'000, ' ');
    const std::vector<Case> cases{
        {std::nullopt, false},  // a 304 or 404 answer, or no answer at all
        {std::string("<html>gone</html>"), false},
        {exact + " ", false},
        {exact, true},
    };
    for (const Case& c : cases) {
        LogCapture log;
        IconWorld world;
        world.icons({"Acme"});
        world.deliver(0, c.body);
        EXPECT_EQ(world.updates, c.accepted ? 1 : 0) << (c.body ? c.body->size() : 0);
        EXPECT_EQ(log.contains("Slack workspace icon fetch failed"), !c.accepted);
        world.icons({"Acme"});
        EXPECT_EQ(world.fetches.size(), c.accepted ? 1u : 2u);
    }
}

TEST(SlackWorkspaceIconStore, AnUnwritableCacheStillGivesTheIconAndCallsBack) {
    TemporaryFolder elsewhere;
    elsewhere.write("cache", "a file where the cache folder should be");
    LogCapture log;
    IconWorld world(stateFile(acme), elsewhere.path() / "cache" / "SlackWorkspaceIcons");
    world.icons({"Acme"});
    world.deliver(0, std::string("image 16x16"));
    EXPECT_TRUE(log.contains("Slack workspace icon cache write failed"));
    EXPECT_EQ(world.updates, 1);
    EXPECT_EQ(world.icons({"Acme"}).size(), 1u);
}

TEST(SlackWorkspaceIconStore, AMissingOrHugeStateFileGivesNothing) {
    IconWorld missing;
    std::filesystem::remove(missing.home.path() / ".config/Slack/storage/root-state.json");
    EXPECT_TRUE(missing.icons({"Acme"}).empty());
    std::string huge = stateFile(acme);
    huge.append(SlackWorkspaceIconStore::largestStateFile, ' ');
    IconWorld large(huge);
    EXPECT_TRUE(large.icons({"Acme"}).empty());
    EXPECT_TRUE(large.fetches.empty());
}

TEST(SlackWorkspaceIconStore, TheStateFileIsParsedAgainOnlyWhenItChanged) {
    IconWorld world;
    const auto file = world.home.path() / ".config/Slack/storage/root-state.json";
    world.icons({"Acme"});
    world.icons({"Acme"});
    EXPECT_EQ(world.store->stateFileParseCount(), 1u) << "an unchanged file is parsed once";

    // A rewrite that changes the size is seen even within the clock's resolution.
    world.home.write(".config/Slack/storage/root-state.json",
                     stateFile(acme + R"(, "T2": {"name": "Beta", "icon": {"image_88": )"
                                      R"("https://a.slack-edge.com/beta.png"}})"));
    world.icons({"Beta"});
    EXPECT_EQ(world.store->stateFileParseCount(), 2u);
    ASSERT_EQ(world.fetches.size(), 2u);
    EXPECT_EQ(world.fetches[1].first, "https://a.slack-edge.com/beta.png");

    // So is one of the same size written later.
    std::string same = stateFile(acme);
    same.replace(same.find("Acme"), 4, "Omni");
    same.replace(same.find("acme-88"), 4, "omni");
    world.home.write(".config/Slack/storage/root-state.json", same);
    std::filesystem::last_write_time(
        file, std::filesystem::last_write_time(file) + std::chrono::seconds(5));
    world.icons({"Omni"});
    EXPECT_EQ(world.store->stateFileParseCount(), 3u);
    ASSERT_EQ(world.fetches.size(), 3u);
    EXPECT_EQ(world.fetches[2].first, "https://a.slack-edge.com/omni-88.png");

    std::filesystem::remove(file);
    EXPECT_TRUE(world.icons({"Omni"}).empty()) << "a removed file names no workspace";
}

// Slack keeps its state where its package puts its configuration; the Slack in use wrote
// its file last.
TEST(SlackWorkspaceIconStore, TheStateFileOfEveryPackageIsFoundAndTheNewestIsRead) {
    auto desktop = SimulatedDesktop::make(std::make_shared<VirtualRuntime>());
    ScopedInstall<ProcessInfo> process(desktop->processInfo());
    desktop->simulatedProcessInfo().setEnvironment({{"HOME", "/home/ada"}});
    EXPECT_EQ(SlackStateFile::defaultCandidates(),
              (std::vector<std::filesystem::path>{
                  "/home/ada/.config/Slack/storage/root-state.json",
                  "/home/ada/.var/app/com.slack.Slack/config/Slack/storage/root-state.json",
                  "/home/ada/snap/slack/current/.config/Slack/storage/root-state.json",
              }));
    desktop->simulatedProcessInfo().setEnvironment(
        {{"HOME", "/home/ada"}, {"XDG_CONFIG_HOME", "/cfg"}});
    EXPECT_EQ(SlackStateFile::defaultCandidates().front(),
              std::filesystem::path("/cfg/Slack/storage/root-state.json"));

    TemporaryFolder home;
    const auto flatpak = home.write(".var/app/com.slack.Slack/config/Slack/storage/root-state.json",
                                    stateFile(acme));
    const auto snap = home.write(
        "snap/slack/current/.config/Slack/storage/root-state.json",
        stateFile(
            R"("T9": {"name": "Snapped", "icon": {"image_88": "https://a.slack-edge.com/s.png"}})"));
    std::filesystem::last_write_time(
        flatpak, std::filesystem::last_write_time(snap) + std::chrono::seconds(60));
    SlackStateFile state({home.path() / ".config/Slack/storage/root-state.json", flatpak, snap});
    EXPECT_EQ(state.iconAddresses().count("Acme"), 1u) << "the Flatpak's file is the newer";
    std::filesystem::last_write_time(
        snap, std::filesystem::last_write_time(flatpak) + std::chrono::seconds(60));
    EXPECT_EQ(state.iconAddresses().count("Snapped"), 1u) << "now the snap's is";
}

}  // namespace
}  // namespace vorsett
