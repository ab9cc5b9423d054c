#include "overlay/views/OverlayRailState.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/SessionWindows.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

SwitchTarget windowTarget(std::uint32_t number, std::string title, std::string app,
                          std::optional<std::string> bundle, std::uint64_t icon = 0) {
    WindowModel model = window(100 + static_cast<std::int32_t>(number), number, std::move(title),
                               std::move(app), std::move(bundle));
    if (icon != 0) {
        model.applicationIcon = IconHandle{icon};
    }
    return makeWindowTarget(std::move(model));
}

SwitchTarget applicationTarget(std::string name, std::string bundle, std::uint64_t icon = 0) {
    InstalledApplication application = runningApplication(std::move(name), 7, std::move(bundle));
    if (icon != 0) {
        application.icon = IconHandle{icon};
    }
    return makeApplicationTarget(
        ApplicationTarget{application, ApplicationTargetSource::runningWithoutWindows});
}

OverlayThemeTokens railTokens() {
    OverlayThemeTokens tokens;
    tokens.primaryText = Color::rgb8(20, 20, 20);
    tokens.railSelectionFill = Color::rgb8(200, 210, 220);
    tokens.outline = Color::rgb8(90, 90, 90);
    tokens.wash = Color::rgb8(240, 240, 240);
    tokens.hairline = Color::rgb8(180, 180, 180);
    tokens.scopeListSurface = Color::rgb8(250, 250, 250);
    tokens.washOpacity = 0.9;
    return tokens;
}

OverlayRailSnapshot::Slot slotAt(SwitchTargetIdentity identity, double y,
                                 std::optional<SwitchRailTargetKey> key = std::nullopt) {
    return {std::move(identity), Rect{0, y, 64, 44}, Rect{20, y + 10, 24, 24}, std::move(key),
            std::nullopt};
}

// The arguments of one update, held as values so each case can change one.
struct RailArguments {
    std::vector<SwitchTarget> targets;
    std::optional<std::string> bundle;
    OverlayThemeTokens tokens = railTokens();
    bool increaseContrast = false;
    std::optional<SwitchTargetIdentity> current;
    std::optional<OverlayRailSnapshot> snapshot;
    RailKeysByIdentity keys;
    bool isDark = false;
    bool joinsList = true;

    OverlayRailInput input() const {
        return {targets,  bundle, tokens, increaseContrast, current,
                snapshot, keys,   isDark, joinsList};
    }
};

RailArguments threeTargets() {
    RailArguments arguments;
    arguments.targets = {windowTarget(1, "Mail", "Mail", "org.mail", 11),
                         windowTarget(2, "Report.txt", "Editor", "org.editor", 12),
                         applicationTarget("Notes", "org.notes", 13)};
    arguments.bundle = "org.editor";
    return arguments;
}

TEST(OverlayRailStateTest, AnUpdateIsANoOpExactlyWhenNothingShownChanged) {
    struct Case {
        const char* why;
        std::function<void(RailArguments&)> change;
        bool changes;
    };
    const Case cases[] = {
        {"equal arguments", [](RailArguments&) {}, false},
        {"a new icon object with the same application",
         [](RailArguments& a) { a.targets[0] = windowTarget(1, "Mail", "Mail", "org.mail", 99); },
         true},
        {"a new title",
         [](RailArguments& a) {
             a.targets[1] = windowTarget(2, "Other.txt", "Editor", "org.editor", 12);
         },
         true},
        {"a new record with equal content",
         [](RailArguments& a) { a.targets[0] = windowTarget(1, "Mail", "Mail", "org.mail", 11); },
         false},
        {"a token colour", [](RailArguments& a) { a.tokens.hairline = Color::rgb8(1, 2, 3); },
         true},
        {"a colour the rail does not use",
         [](RailArguments& a) { a.tokens.accentText = Color::rgb8(1, 2, 3); }, false},
        {"the wash opacity", [](RailArguments& a) { a.tokens.washOpacity = 0.5; }, true},
        {"the list surface colour", [](RailArguments& a) { a.tokens.scopeListSurface.reset(); },
         true},
        {"the target mark",
         [](RailArguments& a) {
             a.tokens.targetMark = OverlayThemeTokens::TargetMark::filledSelection;
         },
         true},
        {"increase contrast", [](RailArguments& a) { a.increaseContrast = true; }, true},
        {"the dark appearance", [](RailArguments& a) { a.isDark = true; }, true},
        {"the scope's application", [](RailArguments& a) { a.bundle = "org.mail"; }, true},
        {"the scope's target", [](RailArguments& a) { a.current = targetIdentity(a.targets[0]); },
         true},
        {"a snapshot",
         [](RailArguments& a) {
             a.snapshot = OverlayRailSnapshot{{}, 0, 16};
         },
         true},
        {"the root keys",
         [](RailArguments& a) {
             a.keys.emplace(targetIdentity(a.targets[0]),
                            SwitchRailTargetKey::group("org.mail", std::nullopt));
         },
         true},
        {"the join flag", [](RailArguments& a) { a.joinsList = false; }, true},
    };
    for (const auto& c : cases) {
        OverlayRailState state;
        RailArguments arguments = threeTargets();
        ASSERT_TRUE(state.apply(arguments.input())) << c.why;
        c.change(arguments);
        EXPECT_EQ(state.apply(arguments.input()), c.changes) << c.why;
    }
}

TEST(OverlayRailStateTest, TheJoinFlagCountsOnlyWithAListSurface) {
    OverlayRailState state;
    RailArguments arguments = threeTargets();
    arguments.tokens.scopeListSurface.reset();
    ASSERT_TRUE(state.apply(arguments.input()));
    EXPECT_FALSE(state.joinsList());
    // Without a surface to join, asking to join changes nothing shown.
    arguments.joinsList = false;
    EXPECT_FALSE(state.apply(arguments.input()));
}

TEST(OverlayRailStateTest, SnapshotsAreAppliedOnceAndScopeChangesAskToRevealTheCurrentButton) {
    OverlayRailState state;
    RailArguments arguments = threeTargets();
    ASSERT_TRUE(state.apply(arguments.input()));
    EXPECT_TRUE(state.keepsCurrentTargetVisible()) << "the first targets are a change";
    EXPECT_FALSE(state.appliesInitialScrollOffset());
    state.didLayout();

    arguments.snapshot = OverlayRailSnapshot{{}, 120, 400};
    ASSERT_TRUE(state.apply(arguments.input()));
    EXPECT_TRUE(state.appliesInitialScrollOffset());
    EXPECT_FALSE(state.keepsCurrentTargetVisible()) << "a snapshot is no change of scope";
    state.didApplyInitialScrollOffset();

    // An equal snapshot with another change is not applied again.
    arguments.isDark = true;
    ASSERT_TRUE(state.apply(arguments.input()));
    EXPECT_FALSE(state.appliesInitialScrollOffset());

    // A different one is.
    arguments.snapshot->initialScrollOffset = 60;
    ASSERT_TRUE(state.apply(arguments.input()));
    EXPECT_TRUE(state.appliesInitialScrollOffset());

    // Dropping it drops the pending offset too.
    arguments.snapshot.reset();
    ASSERT_TRUE(state.apply(arguments.input()));
    EXPECT_FALSE(state.snapshot());
    EXPECT_FALSE(state.appliesInitialScrollOffset());

    struct Case {
        const char* why;
        std::function<void(RailArguments&)> change;
        bool reveals;
    };
    const Case cases[] = {
        {"another scope application", [](RailArguments& a) { a.bundle = "org.notes"; }, true},
        {"a scope target", [](RailArguments& a) { a.current = targetIdentity(a.targets[2]); },
         true},
        {"another target",
         [](RailArguments& a) { a.targets.push_back(windowTarget(4, "New", "New", "org.new")); },
         true},
        {"only a colour", [](RailArguments& a) { a.tokens.wash = Color::rgb8(1, 1, 1); }, false},
    };
    for (const auto& c : cases) {
        OverlayRailState fresh;
        RailArguments base = threeTargets();
        fresh.apply(base.input());
        fresh.didLayout();
        c.change(base);
        ASSERT_TRUE(fresh.apply(base.input())) << c.why;
        EXPECT_EQ(fresh.keepsCurrentTargetVisible(), c.reveals) << c.why;
    }
}

TEST(OverlayRailStateTest, ButtonsFindTheirSlotsByRailKey) {
    const SwitchTarget mail = windowTarget(1, "Mail", "Mail", "org.mail");
    // The collapsed group's representative window changed after the snapshot.
    const SwitchTarget groupNow = windowTarget(5, "Inbox", "Chat", "org.chat");
    const SwitchTarget groupThen = windowTarget(6, "Inbox", "Chat", "org.chat");
    const SwitchTarget notes = applicationTarget("Notes", "org.notes");
    const SwitchTarget gone = windowTarget(9, "New", "New", "org.new");
    const SwitchRailTargetKey groupKey = SwitchRailTargetKey::group("org.chat", std::nullopt);

    OverlayRailSnapshot snapshot;
    snapshot.railSlots = {slotAt(targetIdentity(mail), 8),
                          slotAt(targetIdentity(groupThen), 52, groupKey),
                          slotAt(targetIdentity(notes), 96),
                          // A second slot under the group's key: the first one wins.
                          slotAt(targetIdentity(groupThen), 140, groupKey)};
    RailKeysByIdentity keys{{targetIdentity(groupNow), groupKey}};
    const std::vector<SwitchTargetIdentity> identities{targetIdentity(mail),
                                                       targetIdentity(groupNow),
                                                       targetIdentity(notes), targetIdentity(gone)};

    const auto matched = railButtonSlots(identities, keys, snapshot);
    ASSERT_EQ(matched.size(), 4u);
    ASSERT_TRUE(matched[0]);
    EXPECT_EQ(matched[0]->rowFrame.minY(), 8);
    ASSERT_TRUE(matched[1]) << "the group keeps its slot through its key";
    EXPECT_EQ(matched[1]->rowFrame.minY(), 52);
    ASSERT_TRUE(matched[2]);
    EXPECT_EQ(matched[2]->rowFrame.minY(), 96);
    EXPECT_FALSE(matched[3]) << "a target that was not in the root list has no slot";

    const auto withoutSnapshot = railButtonSlots(identities, keys, std::nullopt);
    EXPECT_EQ(withoutSnapshot.size(), 4u);
    for (const auto& slot : withoutSnapshot) {
        EXPECT_FALSE(slot);
    }

    // Only a stored snapshot hides a button without a slot.
    OverlayRailState state;
    RailArguments arguments;
    arguments.targets = {mail, groupNow, notes, gone};
    arguments.keys = keys;
    state.apply(arguments.input());
    EXPECT_FALSE(state.isButtonHidden(3));
    arguments.snapshot = snapshot;
    state.apply(arguments.input());
    EXPECT_FALSE(state.isButtonHidden(1));
    EXPECT_TRUE(state.isButtonHidden(3));
}

TEST(OverlayRailStateTest, TheCurrentButton) {
    const std::vector<SwitchTarget> targets{
        windowTarget(1, "Mail", "Mail", "org.mail"), windowTarget(2, "A", "Editor", "org.editor"),
        windowTarget(3, "B", "Editor", "org.editor"), applicationTarget("Notes", "org.notes"),
        windowTarget(4, "Loose", "Tool", std::nullopt)};
    struct Case {
        const char* why;
        std::optional<SwitchTargetIdentity> identity;
        std::optional<std::string> bundle;
        std::optional<std::int64_t> expected;
    };
    const Case cases[] = {
        {"the scope's target", targetIdentity(targets[2]), "org.editor", 2},
        {"a scope target that is not listed wins over the application",
         targetIdentity(windowTarget(8, "X", "Editor", "org.editor")), "org.editor", std::nullopt},
        {"the first window of the application", std::nullopt, "org.editor", 1},
        {"an application target by its bundle", std::nullopt, "org.notes", 3},
        {"no scope", std::nullopt, std::nullopt, std::nullopt},
        {"an application with no target", std::nullopt, "org.none", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(railCurrentIndex(targets, c.identity, c.bundle), c.expected) << c.why;
    }
}

TEST(OverlayRailStateTest, ButtonLabels) {
    WindowModel profiled = window(1, 1, "Start page", "Browser", "org.browser");
    profiled.profile = WindowProfile{"Work", "briefcase", false};
    WindowModel group = window(2, 2, "Some window", "Chat", "org.chat");
    group.collapsedWindowCount = 3;
    struct Case {
        const char* why;
        SwitchTarget target;
        std::string expected;
    };
    const Case cases[] = {
        {"a title equal to the application", windowTarget(1, "Mail", "Mail", "org.mail"), "Mail"},
        {"a title and its application", windowTarget(1, "Report", "Editor", "org.editor"),
         "Report \u00B7 Editor"},
        {"an untitled window", windowTarget(1, "", "Editor", "org.editor"), "Editor"},
        {"a profile follows the application", makeWindowTarget(profiled),
         "Start page \u00B7 Browser \u00B7 Work"},
        {"a collapsed group", makeWindowTarget(group), "Chat"},
        {"an application", applicationTarget("Notes", "org.notes"), "Notes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(railButtonLabel(c.target), c.expected) << c.why;
    }
}

TEST(OverlayRailStateTest, ResetForgetsTheContentButKeepsTheAppearance) {
    OverlayRailState state;
    RailArguments arguments = threeTargets();
    arguments.isDark = true;
    arguments.increaseContrast = true;
    arguments.snapshot = OverlayRailSnapshot{{}, 30, 200};
    ASSERT_TRUE(state.apply(arguments.input()));
    EXPECT_EQ(state.currentIndex(), 1);

    state.reset();
    EXPECT_TRUE(state.targetIdentities().empty());
    EXPECT_FALSE(state.tokens());
    EXPECT_FALSE(state.snapshot());
    EXPECT_FALSE(state.currentIndex());
    EXPECT_FALSE(state.appliesInitialScrollOffset());
    EXPECT_FALSE(state.joinsList());
    EXPECT_TRUE(state.isDark());
    EXPECT_TRUE(state.increaseContrast());
    EXPECT_TRUE(state.keepsCurrentTargetVisible()) << "no layout ran since the update";
    // The same arguments rebuild everything after a reset.
    EXPECT_TRUE(state.apply(arguments.input()));
    EXPECT_TRUE(state.appliesInitialScrollOffset());
    EXPECT_EQ(state.currentIndex(), 1);
}

}  // namespace
}  // namespace vorsett
