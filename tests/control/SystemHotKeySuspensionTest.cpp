#include "control/SystemHotKeySuspension.h"

#include <map>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/VirtualRuntime.h"
#include "support/ModifierKeys.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using test::cmd;
using test::shift;

// The system's symbolic hot keys: key code, modifier flags and whether each
// is enabled; `failing` ids refuse to change.
struct HotKeyTable {
    struct HotKey {
        std::int64_t keyCode;
        std::uint64_t flags;
        bool enabled;
    };
    std::map<std::int32_t, HotKey> keys{
        {1, {48, cmd, true}}, {2, {48, cmd | shift, true}}, {7, {49, cmd, true}}};
    std::set<std::int32_t> failing;
    // Called after each change the system accepted.
    std::function<void(std::int32_t, bool)> afterChange;

    std::shared_ptr<SystemHotKeySuspension> suspension(std::shared_ptr<UserDefaults> defaults) {
        return std::make_shared<SystemHotKeySuspension>(
            [this](std::int32_t id) -> std::optional<SystemHotKeySuspension::HotKeyValue> {
                auto found = keys.find(id);
                if (found == keys.end()) {
                    return std::nullopt;
                }
                return SystemHotKeySuspension::HotKeyValue{found->second.keyCode,
                                                           found->second.flags};
            },
            [this](std::int32_t id) -> std::optional<bool> {
                auto found = keys.find(id);
                return found == keys.end() ? std::nullopt : std::optional(found->second.enabled);
            },
            [this](std::int32_t id, bool enabled) {
                auto found = keys.find(id);
                if (found == keys.end() || failing.count(id) != 0) {
                    return false;
                }
                found->second.enabled = enabled;
                if (afterChange) {
                    afterChange(id, enabled);
                }
                return true;
            },
            std::move(defaults));
    }
};

class SystemHotKeySuspensionTest : public ::testing::Test {
  protected:
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> install{runtime};
    test::TemporaryFolder folder;
    const std::vector<KeyboardShortcut> commandTab{KeyboardShortcut(48, cmd, "\u21E5"),
                                                   KeyboardShortcut(48, cmd | shift, "\u21E5")};

    std::shared_ptr<UserDefaults> defaults() {
        return UserDefaults::suite("app.quorvell.Vorsett", folder.path());
    }
};

TEST_F(SystemHotKeySuspensionTest, SuspendsCollidingEnabledHotKeysAndRestoresThem) {
    HotKeyTable table;
    table.keys[9] = {48, cmd, false};  // the user turned it off: not ours to enable
    auto store = defaults();
    auto suspension = table.suspension(store);
    suspension->suspendHotKeys(commandTab);
    EXPECT_FALSE(table.keys[1].enabled);
    EXPECT_FALSE(table.keys[2].enabled);
    EXPECT_TRUE(table.keys[7].enabled);
    EXPECT_EQ(suspension->suspendedHotKeyIdentifiers(), (std::vector<std::int32_t>{1, 2}));

    // Another shortcut: Command-Tab comes back, Command-Space goes.
    suspension->suspendHotKeys({KeyboardShortcut(49, cmd, "Space")});
    EXPECT_TRUE(table.keys[1].enabled);
    EXPECT_FALSE(table.keys[7].enabled);
    EXPECT_EQ(suspension->suspendedHotKeyIdentifiers(), (std::vector<std::int32_t>{7}));

    suspension->restoreSuspendedHotKeys();
    EXPECT_TRUE(table.keys[7].enabled);
    EXPECT_FALSE(table.keys[9].enabled);
    EXPECT_FALSE(store->object(SystemHotKeySuspension::defaultsKey));
}

// The process dies right after the system disabled the hot key: the record on
// disk must already name it, so that the next launch can enable it again.
TEST_F(SystemHotKeySuspensionTest, TheRecordIsWrittenBeforeTheHotKeyIsDisabled) {
    HotKeyTable table;
    struct Killed {};
    table.afterChange = [](std::int32_t, bool enabled) {
        if (!enabled) {
            throw Killed{};
        }
    };
    {
        auto suspension = table.suspension(defaults());
        EXPECT_THROW(suspension->suspendHotKeys(commandTab), Killed);
    }
    EXPECT_FALSE(table.keys[1].enabled);
    table.afterChange = nullptr;

    // The next launch reads the record from the file.
    auto relaunched = table.suspension(defaults());
    EXPECT_EQ(relaunched->suspendedHotKeyIdentifiers(), (std::vector<std::int32_t>{1}));
    relaunched->restoreSuspendedHotKeys();
    EXPECT_TRUE(table.keys[1].enabled);
}

TEST_F(SystemHotKeySuspensionTest, AFailedReEnableStaysRecordedForTheNextRestore) {
    HotKeyTable table;
    auto store = defaults();
    auto suspension = table.suspension(store);
    suspension->suspendHotKeys(commandTab);
    table.failing.insert(2);
    suspension->restoreSuspendedHotKeys();
    EXPECT_TRUE(table.keys[1].enabled);
    EXPECT_FALSE(table.keys[2].enabled);
    EXPECT_EQ(suspension->suspendedHotKeyIdentifiers(), (std::vector<std::int32_t>{2}));

    table.failing.clear();
    table.suspension(store)->restoreSuspendedHotKeys();
    EXPECT_TRUE(table.keys[2].enabled);
    EXPECT_FALSE(store->object(SystemHotKeySuspension::defaultsKey));
}

TEST_F(SystemHotKeySuspensionTest, AHotKeyThatWouldNotBeDisabledIsNotRecorded) {
    HotKeyTable table;
    table.failing.insert(1);
    auto suspension = table.suspension(defaults());
    suspension->suspendHotKeys(commandTab);
    EXPECT_TRUE(table.keys[1].enabled);
    EXPECT_EQ(suspension->suspendedHotKeyIdentifiers(), (std::vector<std::int32_t>{2}));
}

TEST_F(SystemHotKeySuspensionTest, DamagedRecordsNeitherStopNorNarrowWrongly) {
    HotKeyTable table;
    auto store = defaults();
    auto suspension = table.suspension(store);

    // Anything but integers: read as empty and left in place.
    store->set(SystemHotKeySuspension::defaultsKey, DefaultsArray{DefaultsValue(1), "two"});
    table.keys[1].enabled = false;
    suspension->restoreSuspendedHotKeys();
    EXPECT_FALSE(table.keys[1].enabled);
    EXPECT_TRUE(store->object(SystemHotKeySuspension::defaultsKey));

    // Ids beyond 32 bits never become some other hot key's id.
    const std::int64_t wraps = (std::int64_t{1} << 32) + 1;  // would narrow to 1
    store->set(SystemHotKeySuspension::defaultsKey, DefaultsArray{DefaultsValue(wraps)});
    EXPECT_TRUE(suspension->suspendedHotKeyIdentifiers().empty());
    suspension->restoreSuspendedHotKeys();
    EXPECT_FALSE(table.keys[1].enabled);
    EXPECT_FALSE(store->object(SystemHotKeySuspension::defaultsKey));
}

TEST_F(SystemHotKeySuspensionTest, MissingFunctionsSuspendNothing) {
    auto store = defaults();
    auto suspension = SystemHotKeySuspension::overPrivateFunctions(PrivateFunctionTable{}, store);
    suspension->suspendHotKeys(commandTab);
    EXPECT_FALSE(store->object(SystemHotKeySuspension::defaultsKey));
    store->set(SystemHotKeySuspension::defaultsKey, DefaultsArray{DefaultsValue(1)});
    suspension->restoreSuspendedHotKeys();
    // Nothing could be enabled; the id stays for a system that has the function.
    EXPECT_EQ(suspension->suspendedHotKeyIdentifiers(), (std::vector<std::int32_t>{1}));
}

}  // namespace
}  // namespace vorsett
