#include "platform/UserDefaults.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/DamagedFiles.h"
#include "platform/Log.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& file, const std::string& text) {
    std::ofstream out(file, std::ios::binary);
    out << text;
}

class UserDefaultsTest : public testing::Test {
  protected:
    std::shared_ptr<UserDefaults> open(std::string_view name = "app.quorvell.Vorsett.test") {
        auto defaults = UserDefaults::suite(name, folder_);
        EXPECT_NE(defaults, nullptr);
        return defaults;
    }

    std::vector<std::string> filesInFolder() const {
        std::vector<std::string> names;
        if (fs::exists(folder_)) {
            for (const auto& entry : fs::directory_iterator(folder_)) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    test::TemporaryFolder root_;
    fs::path folder_ = root_.path() / "vorsett";
};

TEST_F(UserDefaultsTest, StoredValuesHideRegisteredOnesUntilRemoved) {
    auto defaults = open();
    defaults->registerDefaults({{"launchAtLogin", true}, {"density", "compact"}});

    EXPECT_TRUE(defaults->boolForKey("launchAtLogin"));
    EXPECT_FALSE(defaults->hasStoredValue("launchAtLogin"));
    EXPECT_FALSE(defaults->boolForKey("showMenuBarIcon"));  // neither stored nor registered

    defaults->set("launchAtLogin", false);
    defaults->set("density", "comfortable");
    EXPECT_FALSE(defaults->boolForKey("launchAtLogin"));
    EXPECT_EQ(defaults->stringForKey("density"), "comfortable");
    EXPECT_TRUE(defaults->hasStoredValue("launchAtLogin"));

    defaults->remove("launchAtLogin");
    EXPECT_TRUE(defaults->boolForKey("launchAtLogin"));

    // Registering again replaces a registered value but never a stored one.
    defaults->registerDefaults({{"density", "spacious"}, {"launchAtLogin", false}});
    EXPECT_EQ(defaults->stringForKey("density"), "comfortable");
    EXPECT_FALSE(defaults->boolForKey("launchAtLogin"));
    EXPECT_EQ(defaults->dictionaryRepresentation(),
              (DefaultsDictionary{{"density", "comfortable"}, {"launchAtLogin", false}}));
}

TEST_F(UserDefaultsTest, RegistrationIsNeverWrittenToDisk) {
    open()->registerDefaults({{"previewsEnabled", true}});
    EXPECT_TRUE(filesInFolder().empty());
    EXPECT_FALSE(open()->boolForKey("previewsEnabled"));  // registrations belong to one object
}

TEST_F(UserDefaultsTest, EmptyDataBlobShadowsRegisteredDefaultAcrossReopen) {
    {
        auto defaults = open();
        defaults->registerDefaults({{"rowsCycleKey", dataFromString("{\"keyCode\":15}")}});
        defaults->set("rowsCycleKey", Data{});
        EXPECT_EQ(defaults->dataForKey("rowsCycleKey"), Data{});
    }
    auto reopened = open();
    reopened->registerDefaults({{"rowsCycleKey", dataFromString("{\"keyCode\":15}")}});
    std::optional<Data> data = reopened->dataForKey("rowsCycleKey");
    ASSERT_TRUE(data.has_value());
    EXPECT_TRUE(data->empty());
    reopened->remove("rowsCycleKey");
    EXPECT_EQ(reopened->dataForKey("rowsCycleKey"), dataFromString("{\"keyCode\":15}"));
}

// Every kind of value against every typed reader: only the reader of the
// stored type sees it; the others read the key as absent.
TEST_F(UserDefaultsTest, ValueOfAnotherTypeReadsAsAbsent) {
    auto defaults = UserDefaults::makeVolatile();
    const std::vector<std::pair<std::string, DefaultsValue>> stored = {
        {"bool", true},
        {"integer", std::int64_t{7}},
        {"double", 2.5},
        {"string", "text"},
        {"data", Data{1, 2}},
        {"array", DefaultsArray{1, "two"}},
        {"dictionary", DefaultsDictionary{{"a", 1}}},
    };
    for (const auto& [key, value] : stored) {
        defaults->set(key, value);
    }
    for (const auto& [key, value] : stored) {
        SCOPED_TRACE(key);
        EXPECT_EQ(defaults->value<bool>(key).has_value(), key == "bool");
        EXPECT_EQ(defaults->value<std::int64_t>(key).has_value(), key == "integer");
        EXPECT_EQ(defaults->value<double>(key).has_value(), key == "double");
        EXPECT_EQ(defaults->stringForKey(key).has_value(), key == "string");
        EXPECT_EQ(defaults->dataForKey(key).has_value(), key == "data");
        EXPECT_EQ(defaults->arrayForKey(key).has_value(), key == "array");
        EXPECT_EQ(defaults->dictionaryForKey(key).has_value(), key == "dictionary");
        EXPECT_EQ(defaults->object(key), value);
    }
    EXPECT_FALSE(defaults->boolForKey("integer"));
    EXPECT_EQ(defaults->integerForKey("double"), 0);
    EXPECT_EQ(defaults->doubleForKey("integer"), 0.0);
    EXPECT_EQ(defaults->integerForKey("integer"), 7);
    EXPECT_EQ(defaults->doubleForKey("double"), 2.5);
}

TEST_F(UserDefaultsTest, SuitesAreSeparateAndObjectsOfOneDomainShareValues) {
    auto first = open("app.quorvell.Vorsett.diagnostics");
    auto second = open("app.quorvell.Vorsett.benchmark");
    auto firstAgain = open("app.quorvell.Vorsett.diagnostics");
    first->set("completedWelcome", true);
    EXPECT_FALSE(second->hasStoredValue("completedWelcome"));
    EXPECT_TRUE(firstAgain->boolForKey("completedWelcome"));
    firstAgain->remove("completedWelcome");
    EXPECT_FALSE(first->hasStoredValue("completedWelcome"));

    auto volatileOne = UserDefaults::makeVolatile("app.quorvell.Vorsett.diagnostics");
    auto volatileTwo = UserDefaults::makeVolatile("app.quorvell.Vorsett.diagnostics");
    volatileOne->set("x", 1);
    EXPECT_FALSE(volatileTwo->hasStoredValue("x"));
    EXPECT_FALSE(volatileOne->filePath().has_value());
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"app.quorvell.Vorsett.diagnostics.json"});
}

TEST_F(UserDefaultsTest, PersistentDomainSurvivesReopenWithTypesIntact) {
    Data allBytes;
    for (int b = 0; b < 256; ++b) {
        allBytes.push_back(static_cast<std::uint8_t>(b));
    }
    const DefaultsDictionary values = {
        {"flag", false},
        {"count", std::int64_t{-9007199254740993}},
        {"ratio", 3.0},
        {"name", "Caf\u00e9 \"quoted\" {0} %@"},
        {"blob", allBytes},
        {"empty", Data{}},
        {"list", DefaultsArray{Data{9}, DefaultsDictionary{{"k", 1.5}}, "s"}},
        {"symbols", DefaultsDictionary{{"Work", "briefcase"}, {"$data", "not a blob"}}},
    };
    {
        auto defaults = open();
        for (const auto& [key, value] : values) {
            defaults->set(key, value);
        }
    }
    auto reopened = open();
    EXPECT_EQ(reopened->dictionaryRepresentation(), values);
    EXPECT_EQ(reopened->filePath(),
              fs::weakly_canonical(folder_) / "app.quorvell.Vorsett.test.json");
}

TEST_F(UserDefaultsTest, RemovingAPersistentDomainEmptiesLiveObjectsAndDeletesTheFile) {
    auto suite = open("app.quorvell.Vorsett.benchmark");
    auto other = open("app.quorvell.Vorsett.mockup");
    suite->set("a", 1);
    other->set("b", 2);
    suite->registerDefaults({{"a", 5}});

    other->removePersistentDomain("app.quorvell.Vorsett.benchmark");
    EXPECT_FALSE(suite->hasStoredValue("a"));
    EXPECT_EQ(suite->integerForKey("a"), 5);  // registrations are not part of the domain
    EXPECT_EQ(other->integerForKey("b"), 2);
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"app.quorvell.Vorsett.mockup.json"});

    suite->set("c", 3);  // the domain is usable again afterwards
    EXPECT_EQ(open("app.quorvell.Vorsett.benchmark")->integerForKey("c"), 3);

    auto memory = UserDefaults::makeVolatile("scratch");
    memory->set("x", 1);
    memory->removePersistentDomain("scratch");
    EXPECT_FALSE(memory->hasStoredValue("x"));
}

TEST_F(UserDefaultsTest, DamagedFileIsKeptAsideAndTheDomainStartsEmpty) {
    fs::create_directories(folder_);
    const fs::path file = folder_ / "app.quorvell.Vorsett.test.json";
    const std::vector<std::string> damaged = {
        "{\"a\": tru",  // cut short
        "[1, 2]",       // not an object
        "",             // empty
    };
    LogCapture capture;
    for (size_t i = 0; i < damaged.size(); ++i) {
        writeFile(file, damaged[i]);
        auto defaults = open();
        EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
        defaults->set("fresh", true);
    }
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{
                                   "app.quorvell.Vorsett.test.json",
                                   "app.quorvell.Vorsett.test.json.damaged-1",
                                   "app.quorvell.Vorsett.test.json.damaged-2",
                                   "app.quorvell.Vorsett.test.json.damaged-3",
                               }));
    for (size_t i = 0; i < damaged.size(); ++i) {
        EXPECT_EQ(
            readFile(folder_ / ("app.quorvell.Vorsett.test.json.damaged-" + std::to_string(i + 1))),
            damaged[i]);
    }
    EXPECT_TRUE(capture.contains("damaged"));
    EXPECT_TRUE(open()->boolForKey("fresh"));
}

// A tool's look at the settings: what the file holds is read, and the file is
// never written, moved or reported, whatever it holds.
TEST_F(UserDefaultsTest, AReadOnlyCopyReadsTheFileAndNeverTouchesIt) {
    fs::create_directories(folder_);
    const fs::path file = folder_ / "app.quorvell.Vorsett.test.json";
    const fs::path pipe = folder_ / "app.quorvell.Vorsett.pipe.json";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::size_t noticesBefore = FileNotices::shared().all().size();

    writeFile(file, "{\"kept\": true}");
    auto copy = UserDefaults::readOnlyCopy("app.quorvell.Vorsett.test", folder_);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->boolForKey("kept"));
    copy->set("changed", true);
    copy->remove("kept");
    EXPECT_TRUE(copy->boolForKey("changed"));
    EXPECT_EQ(readFile(file), "{\"kept\": true}");

    for (const std::string damaged : {"{\"a\": tru", "[1, 2]"}) {
        writeFile(file, damaged);
        EXPECT_TRUE(UserDefaults::readOnlyCopy("app.quorvell.Vorsett.test", folder_)
                        ->dictionaryRepresentation()
                        .empty());
        EXPECT_EQ(readFile(file), damaged);
    }
    EXPECT_TRUE(UserDefaults::readOnlyCopy("app.quorvell.Vorsett.pipe", folder_)
                    ->dictionaryRepresentation()
                    .empty());
    EXPECT_EQ(filesInFolder(), (std::vector<std::string>{"app.quorvell.Vorsett.pipe.json",
                                                         "app.quorvell.Vorsett.test.json"}));
    EXPECT_EQ(FileNotices::shared().all().size(), noticesBefore);
    EXPECT_EQ(UserDefaults::readOnlyCopy("../elsewhere", folder_), nullptr);
}

TEST_F(UserDefaultsTest, OneBadValueReadsAsAbsentAndTheOthersStay) {
    fs::create_directories(folder_);
    const fs::path file = folder_ / "app.quorvell.Vorsett.test.json";
    writeFile(file, R"({"kept": "yes", "blob": {"$data": "@@@"}, "list": [1, {"$data": "!"}],)"
                    R"( "number": 3})");
    LogCapture capture;
    auto defaults = open();
    EXPECT_EQ(defaults->stringForKey("kept"), "yes");
    EXPECT_EQ(defaults->integerForKey("number"), 3);
    EXPECT_FALSE(defaults->hasStoredValue("blob"));
    EXPECT_FALSE(defaults->hasStoredValue("list"));
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"app.quorvell.Vorsett.test.json"});
    EXPECT_TRUE(capture.contains("\"blob\""));

    // Writing another key keeps the bad values as they were; writing or
    // removing one of them replaces it.
    defaults->set("fresh", true);
    defaults->set("blob", Data{1, 2});
    nlohmann::json written = nlohmann::json::parse(readFile(file));
    EXPECT_EQ(written["list"], nlohmann::json::parse(R"([1, {"$data": "!"}])"));
    EXPECT_EQ(written["blob"], nlohmann::json::parse(R"({"$data": "AQI="})"));
    EXPECT_EQ(written["kept"], "yes");
    defaults->remove("list");
    EXPECT_FALSE(nlohmann::json::parse(readFile(file)).contains("list"));
}

TEST_F(UserDefaultsTest, AFileThatIsNoRegularFileOrTooLargeIsKeptAsideAndSaid) {
    fs::create_directories(folder_);
    const fs::path file = folder_ / "app.quorvell.Vorsett.test.json";
    const fs::path pipe = root_.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Case> cases = {
        // Opening a pipe for reading waits for a writer, for good.
        {"a link to a pipe", [&] { fs::create_symlink(pipe, file); }},
        // Reading a device never ends.
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file); }},
        {"a folder", [&] { fs::create_directory(file); }},
        // Valid, but past the reader's limit of 4 MiB.
        {"an oversized file",
         [&] { writeFile(file, "{\"a\": \"" + std::string(4 * 1024 * 1024, 'x') + "\"}"); }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        cases[i].make();
        const fs::file_type type = fs::symlink_status(file).type();
        const std::size_t noticesBefore = FileNotices::shared().all().size();
        auto defaults = open();
        EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
        const fs::path keptAs =
            folder_ / ("app.quorvell.Vorsett.test.json.damaged-" + std::to_string(i + 1));
        EXPECT_EQ(fs::symlink_status(keptAs).type(), type);
        const std::vector<std::string> notices = FileNotices::shared().all();
        ASSERT_EQ(notices.size(), noticesBefore + 1);
        EXPECT_NE(notices.back().find(file.string()), std::string::npos) << notices.back();
        EXPECT_NE(notices.back().find(keptAs.filename().string()), std::string::npos);
        defaults->set("fresh", true);
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
        fs::remove(file);
    }
    EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
}

TEST_F(UserDefaultsTest, AFileThatCannotBeReadIsLeftAsItIsAndNeverWritten) {
    fs::create_directories(folder_);
    const fs::path file = folder_ / "app.quorvell.Vorsett.test.json";
    // A link that leads back to itself cannot be opened by anyone; nor, but
    // for the superuser, can a file without permissions.
    fs::create_symlink(file.filename(), file);
    const std::size_t noticesBefore = FileNotices::shared().all().size();
    auto defaults = open();
    defaults->set("kept", "in memory");
    EXPECT_EQ(defaults->stringForKey("kept"), "in memory");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"app.quorvell.Vorsett.test.json"});
    const std::vector<std::string> notices = FileNotices::shared().all();
    ASSERT_EQ(notices.size(), noticesBefore + 1);
    EXPECT_NE(notices.back().find("cannot be read"), std::string::npos) << notices.back();
}

TEST_F(UserDefaultsTest, ASettingsFileThatIsALinkIsWrittenThroughIt) {
    // The settings kept in a dotfiles folder, linked into place (relatively).
    const fs::path dotfiles = root_.path() / "dotfiles";
    fs::create_directories(dotfiles);
    fs::create_directories(folder_);
    writeFile(dotfiles / "vorsett.json", R"({"density": "comfortable"})");
    const fs::path file = folder_ / "app.quorvell.Vorsett.test.json";
    fs::create_symlink(fs::path("..") / "dotfiles" / "vorsett.json", file);

    auto defaults = open();
    EXPECT_EQ(defaults->stringForKey("density"), "comfortable");
    defaults->set("previewsEnabled", false);

    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file))) << "the link is kept";
    const nlohmann::json written = nlohmann::json::parse(readFile(dotfiles / "vorsett.json"));
    EXPECT_EQ(written["density"], "comfortable");
    EXPECT_EQ(written["previewsEnabled"], false);
    // The new contents were made beside the target, and nothing is left over.
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"app.quorvell.Vorsett.test.json"});
    EXPECT_EQ(std::distance(fs::directory_iterator(dotfiles), fs::directory_iterator()), 1);
}

TEST_F(UserDefaultsTest, DeeplyNestedFileIsKeptAsideWithoutExhaustingTheStack) {
    fs::create_directories(folder_);
    const fs::path file = folder_ / "app.quorvell.Vorsett.test.json";
    constexpr int levels = 50000;
    const std::string nested = "{\"known\": true, \"unknown\": " + std::string(levels, '[') +
                               std::string(levels, ']') + "}";
    writeFile(file, nested);
    LogCapture capture;
    auto defaults = open();
    EXPECT_TRUE(defaults->dictionaryRepresentation().empty());
    EXPECT_TRUE(capture.contains("damaged"));
    EXPECT_EQ(readFile(folder_ / "app.quorvell.Vorsett.test.json.damaged-1"), nested);
    defaults->set("fresh", true);
    EXPECT_TRUE(open()->boolForKey("fresh"));
}

TEST_F(UserDefaultsTest, NestedValuesAsDeepAsTheProgramWritesStillLoad) {
    DefaultsValue value(std::string("leaf"));
    for (int i = 0; i < 30; ++i) {
        value = DefaultsValue(i % 2 == 0 ? DefaultsValue(DefaultsArray{value})
                                         : DefaultsValue(DefaultsDictionary{{"inner", value}}));
    }
    open()->set("nested", value);
    EXPECT_EQ(open()->object("nested"), value);
}

TEST_F(UserDefaultsTest, WritesFromSeveralThreadsAllLand) {
    constexpr int threads = 8;
    constexpr int perThread = 40;
    {
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([this, t] {
                auto defaults = UserDefaults::suite("app.quorvell.Vorsett.test", folder_);
                for (int i = 0; i < perThread; ++i) {
                    defaults->set("key-" + std::to_string(t) + "-" + std::to_string(i), i);
                    defaults->boolForKey("key-0-0");
                }
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
    }
    auto reopened = open();
    EXPECT_EQ(reopened->dictionaryRepresentation().size(),
              static_cast<size_t>(threads * perThread));
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(reopened->integerForKey("key-" + std::to_string(t) + "-" +
                                          std::to_string(perThread - 1)),
                  perThread - 1);
    }
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"app.quorvell.Vorsett.test.json"});
}

TEST_F(UserDefaultsTest, HostileSuiteNamesAreRefused) {
    for (const std::string& name : std::vector<std::string>{
             "", ".", "..", "../escape", "a/b", "/etc/passwd", "a/../../b", ".hidden", "x..y",
             "back\\slash", std::string("nul\0x", 5), "line\nbreak", std::string(201, 'a')}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(UserDefaults::isValidDomainName(name));
        EXPECT_EQ(UserDefaults::suite(name, folder_), nullptr);
    }
    auto defaults = open("app.quorvell.Vorsett.mode-1");
    defaults->set("x", 1);
    defaults->removePersistentDomain("../vorsett/app.quorvell.Vorsett.mode-1");
    EXPECT_EQ(defaults->integerForKey("x"), 1);
    EXPECT_EQ(filesInFolder(), std::vector<std::string>{"app.quorvell.Vorsett.mode-1.json"});
    EXPECT_EQ(std::distance(fs::directory_iterator(root_.path()), fs::directory_iterator()), 1);
}

TEST_F(UserDefaultsTest, FailedWriteIsToldOnceAndTheValueStaysInMemory) {
    writeFile(root_.path() / "plain-file", "");
    auto defaults =
        UserDefaults::suite("app.quorvell.Vorsett.test", root_.path() / "plain-file" / "sub");
    ASSERT_NE(defaults, nullptr);
    const std::size_t noticesBefore = FileNotices::shared().all().size();
    LogCapture capture;
    defaults->set("kept", "in memory");
    EXPECT_EQ(defaults->stringForKey("kept"), "in memory");
    EXPECT_EQ(capture.messages("UserDefaults").size(), 1u);

    // The user learns it (a full disk, a read-only folder), once however
    // many writes fail.
    defaults->set("also", "in memory");
    const std::vector<std::string> notices = FileNotices::shared().all();
    ASSERT_EQ(notices.size(), noticesBefore + 1);
    EXPECT_NE(notices.back().find((root_.path() / "plain-file" / "sub").string()),
              std::string::npos)
        << notices.back();
    EXPECT_NE(notices.back().find("could not be saved"), std::string::npos) << notices.back();
}

TEST(UserDefaultsConfigurationTest, FolderFollowsXdgConfigHomeWhenAbsolute) {
    const char* savedXdg = std::getenv("XDG_CONFIG_HOME");
    std::optional<std::string> saved =
        savedXdg ? std::optional<std::string>(savedXdg) : std::nullopt;
    const char* home = std::getenv("HOME");

    ::setenv("XDG_CONFIG_HOME", "/tmp/somewhere", 1);
    EXPECT_EQ(UserDefaults::configurationDirectory(), fs::path("/tmp/somewhere/vorsett"));
    ::setenv("XDG_CONFIG_HOME", "relative/path", 1);
    if (home != nullptr && *home != '\0') {
        EXPECT_EQ(UserDefaults::configurationDirectory(), fs::path(home) / ".config/vorsett");
    }
    ::unsetenv("XDG_CONFIG_HOME");
    if (home != nullptr && *home != '\0') {
        EXPECT_EQ(UserDefaults::configurationDirectory(), fs::path(home) / ".config/vorsett");
    }
    if (saved) {
        ::setenv("XDG_CONFIG_HOME", saved->c_str(), 1);
    }
}

TEST(DefaultsDocumentTest, Base64RoundTripsAndRejectsNonCanonicalText) {
    for (std::string text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
        Data data = dataFromString(text);
        EXPECT_EQ(base64Decoded(base64Encoded(data)), data) << text;
    }
    EXPECT_EQ(base64Encoded(dataFromString("foobar")), "Zm9vYmFy");
    EXPECT_EQ(base64Encoded(dataFromString("fo")), "Zm8=");
    for (std::string bad : {"Zm8", "Zm9=v", "Z===", "Zm9v YmFy", "Zm8*", "Zm9=", "=Zm8"}) {
        EXPECT_EQ(base64Decoded(bad), std::nullopt) << bad;
    }
}

TEST(DefaultsDocumentTest, NullsAreDroppedAndBlobsUseTheDataMarker) {
    std::string text = encodeDefaultsDocument({{"b", Data{0xFF}}, {"n", 1}});
    EXPECT_NE(text.find("\"$data\": \"/w==\""), std::string::npos);
    std::optional<DefaultsDocument> decoded =
        decodeDefaultsDocument(R"({"a": null, "l": [1, null, 2], "big": 18446744073709551615})");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_FALSE(decoded->values.contains("a"));
    EXPECT_EQ(decoded->values.at("l"), (DefaultsArray{1, 2}));
    EXPECT_EQ(decoded->values.at("big").kind(), DefaultsValue::Kind::real);
}

}  // namespace
}  // namespace vorsett
