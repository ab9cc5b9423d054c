#include <gtest/gtest.h>

#include "control/ShortcutTestSupport.h"

namespace vorsett::test {
namespace {

using K = ShortcutStateMachine::Phase::Kind;
using Strings = std::vector<std::string>;

std::uint16_t letterKey(char letter) {
    static const std::map<char, std::uint16_t> codes{{'a', 0}, {'s', 1}, {'d', 2},  {'f', 3},
                                                     {'h', 4}, {'g', 5}, {'z', 6},  {'x', 7},
                                                     {'c', 8}, {'v', 9}, {'b', 11}, {'q', 12}};
    return codes.at(letter);
}

// Opens the overlay with the search shortcut (Command-Option-F), nothing
// shown yet.
InterceptorWorld* openSearch(std::unique_ptr<InterceptorWorld>& holder) {
    holder = std::make_unique<InterceptorWorld>(true, [](AppSettings& settings) {
        settings.setSearchShortcut(
            KeyboardShortcut(3, ModifierFlags::command | ModifierFlags::option, "F"));
    });
    holder->down(3, cmd | opt);
    holder->flags(0);
    holder->run();
    EXPECT_EQ(holder->phase().kind, K::preparingSearch);
    return holder.get();
}

TEST(SearchKeystrokeBufferTest, KeysTypedBeforeTheFieldHasFocusArriveInOrder) {
    std::unique_ptr<InterceptorWorld> holder;
    InterceptorWorld& world = *openSearch(holder);
    for (char letter : std::string("abc")) {
        EXPECT_FALSE(world.down(letterKey(letter), 0, false, std::string(1, letter)));
    }
    world.down(keys::down, 0);
    world.down(keys::returnKey, 0);
    world.run();
    EXPECT_TRUE(world.panel->typed.empty());
    world.panel->present();
    world.panel->take();
    world.panel->focusSearchField();
    world.run();
    EXPECT_EQ(world.panel->typed, (Strings{"a", "b", "c"}));
    EXPECT_EQ(world.panel->take(), (Strings{"move forward", "clearSessionHoveredIndex",
                                            "setModifierReleaseCanCommit", "commitSelection"}));
    EXPECT_EQ(world.phase().kind, K::idle);
}

// Where the tap only listens (an X server while the program holds no grab),
// the window with the focus gets the key anyway: once the overlay has the
// focus its field types it directly, so the buffer must not type it again
// when the field reports ready. Keys held back before still arrive.
TEST(SearchKeystrokeBufferTest, KeysTheFocusedWindowReceivedAreNotTypedAgain) {
    std::unique_ptr<InterceptorWorld> holder;
    InterceptorWorld& world = *openSearch(holder);
    EXPECT_FALSE(world.down(letterKey('a'), 0, false, "a"));
    for (char letter : std::string("bc")) {
        KeyEvent typed;
        typed.keyCode = letterKey(letter);
        typed.characters = std::string(1, letter);
        typed.charactersIgnoringModifiers = typed.characters;
        typed.reachesFocusedWindow = true;
        EXPECT_TRUE(world.keyboard().post(typed)) << letter;
        typed.type = KeyEvent::Type::keyUp;
        EXPECT_TRUE(world.keyboard().post(typed)) << letter;
    }
    world.down(keys::returnKey, 0);
    world.run();
    world.panel->present();
    world.panel->take();
    world.panel->focusSearchField();
    world.run();
    EXPECT_EQ(world.panel->typed, Strings{"a"});
    EXPECT_EQ(world.panel->take(), (Strings{"clearSessionHoveredIndex",
                                            "setModifierReleaseCanCommit", "commitSelection"}));
}

// Once the field types what reaches the focused window, Return typed there is the field's to
// hand on: the listening tap would see it before the toolkit has read the letters typed just
// before it, and activate the row that was selected before they narrowed the list.
TEST(SearchKeystrokeBufferTest, AReturnTypedIntoTheFieldActivatesWhenTheFieldHandsItOn) {
    std::unique_ptr<InterceptorWorld> holder;
    InterceptorWorld& world = *openSearch(holder);
    world.panel->present();
    world.panel->take();
    world.panel->focusSearchField();
    world.run();
    world.panel->take();

    KeyEvent typed;
    typed.keyCode = keys::returnKey;
    typed.reachesFocusedWindow = true;
    EXPECT_TRUE(world.keyboard().post(typed));
    typed.type = KeyEvent::Type::keyUp;
    world.keyboard().post(typed);
    world.run();
    EXPECT_EQ(world.panel->take(), Strings{});
    EXPECT_EQ(world.phase().kind, K::searching);

    ASSERT_TRUE(world.panel->searchDidConfirm);
    world.panel->searchDidConfirm();
    world.run();
    EXPECT_EQ(world.panel->take(), (Strings{"clearSessionHoveredIndex",
                                            "setModifierReleaseCanCommit", "commitSelection"}));
    EXPECT_EQ(world.phase().kind, K::idle);

    // Handed on once the session is over, it does nothing.
    world.panel->searchDidConfirm();
    world.run();
    EXPECT_EQ(world.panel->take(), Strings{});
}

TEST(SearchKeystrokeBufferTest, ThirtyTwoEntriesAndAReturnIsNeverLost) {
    std::unique_ptr<InterceptorWorld> holder;
    InterceptorWorld& world = *openSearch(holder);
    for (int i = 0; i < 40; ++i) {
        world.down(keys::a, 0, false, std::to_string(i));
    }
    world.panel->present();
    world.panel->focusSearchField();
    world.run();
    ASSERT_EQ(world.panel->typed.size(), 32u);
    EXPECT_EQ(world.panel->typed.front(), "0");
    EXPECT_EQ(world.panel->typed.back(), "31");
    // Now the field takes typing directly.
    EXPECT_TRUE(world.down(keys::a, 0, false, "x"));

    std::unique_ptr<InterceptorWorld> second;
    InterceptorWorld& full = *openSearch(second);
    for (int i = 0; i < 32; ++i) {
        full.down(keys::a, 0, false, std::to_string(i));
    }
    full.down(keys::returnKey, 0);
    full.panel->present();
    full.panel->take();
    full.panel->focusSearchField();
    full.run();
    ASSERT_EQ(full.panel->typed.size(), 31u);
    EXPECT_EQ(full.panel->typed.back(), "30");
    EXPECT_EQ(full.panel->take(), (Strings{"clearSessionHoveredIndex",
                                           "setModifierReleaseCanCommit", "commitSelection"}));
}

TEST(SearchKeystrokeBufferTest, CommandKeysAreLimitedToEditing) {
    std::unique_ptr<InterceptorWorld> holder;
    InterceptorWorld& world = *openSearch(holder);
    EXPECT_FALSE(world.down(keys::v, cmd, false, "paste"));
    EXPECT_FALSE(world.down(keys::q, cmd, false, "quit"));
    EXPECT_FALSE(world.down(keys::a, cmd | ctrl, false, "select"));
    EXPECT_FALSE(world.down(keys::escape + 69, 0, false, "f-key"));  // 122, F1: not text
    world.panel->present();
    world.panel->focusSearchField();
    world.run();
    EXPECT_EQ(world.panel->typed, Strings{"paste"});
    // Ready now: allowed keys pass to the field, Command-Q still does not.
    EXPECT_TRUE(world.down(keys::c, cmd, false, "copy"));
    EXPECT_FALSE(world.down(keys::q, cmd, false, "quit"));
}

TEST(SearchKeystrokeBufferTest, EscapeWhileBufferingDiscardsTheBuffer) {
    std::unique_ptr<InterceptorWorld> holder;
    InterceptorWorld& world = *openSearch(holder);
    world.down(keys::a, 0, false, "a");
    world.down(keys::escape, 0);
    world.run();
    EXPECT_EQ(world.phase().kind, K::idle);
    // The next session's field receives nothing of the old one: the old
    // generation's hand-over finds itself stale.
    auto staleFocus = world.panel->searchFieldDidFocus;
    world.down(3, cmd | opt);
    world.run();
    world.down(keys::a, 0, false, "b");
    world.panel->present();
    world.panel->keyWindow = true;
    world.panel->searchEditor = true;
    staleFocus();
    world.run();
    EXPECT_TRUE(world.panel->typed.empty());
    world.panel->focusSearchField();
    world.run();
    EXPECT_EQ(world.panel->typed, Strings{"b"});
}

TEST(SearchKeystrokeBufferTest, AFieldWithoutFocusDiscardsAndBuffersAnew) {
    std::unique_ptr<InterceptorWorld> holder;
    InterceptorWorld& world = *openSearch(holder);
    world.down(keys::a, 0, false, "a");
    world.panel->present();
    world.panel->searchFieldDidFocus();  // reported, but the field has no focus
    world.run();
    EXPECT_TRUE(world.panel->typed.empty());
    EXPECT_FALSE(world.down(keys::a, 0, false, "b"));  // buffered again
    world.panel->focusSearchField();
    world.run();
    EXPECT_EQ(world.panel->typed, Strings{"b"});

    // A field that refuses a key loses the rest.
    std::unique_ptr<InterceptorWorld> second;
    InterceptorWorld& refusing = *openSearch(second);
    refusing.down(keys::a, 0, false, "a");
    refusing.down(keys::a, 0, false, "b");
    refusing.panel->acceptsTyping = false;
    refusing.panel->present();
    refusing.panel->focusSearchField();
    refusing.run();
    EXPECT_EQ(refusing.panel->typed, Strings{"a"});
    EXPECT_FALSE(refusing.down(keys::a, 0, false, "c"));  // not ready: buffered
}

TEST(SearchKeystrokeBufferTest, SearchInputKeys) {
    using B = SearchKeystrokeBuffer;
    EXPECT_TRUE(B::isSearchInputKey(0, 0));
    EXPECT_TRUE(B::isSearchInputKey(50, 0));
    EXPECT_FALSE(B::isSearchInputKey(36, 0));
    EXPECT_FALSE(B::isSearchInputKey(48, 0));
    EXPECT_FALSE(B::isSearchInputKey(53, 0));
    EXPECT_FALSE(B::isSearchInputKey(125, 0));
    EXPECT_TRUE(B::isSearchInputKey(123, 0));
    EXPECT_TRUE(B::isSearchInputKey(117, 0));
    EXPECT_TRUE(B::isSearchInputKey(9, cmd));
    EXPECT_FALSE(B::isSearchInputKey(12, cmd));
    EXPECT_FALSE(B::isSearchInputKey(9, cmd | opt));
}

}  // namespace
}  // namespace vorsett::test
