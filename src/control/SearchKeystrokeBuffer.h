#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "control/ShortcutStateMachine.h"
#include "platform/KeyEvent.h"

namespace vorsett {

// Keystrokes and navigation commands typed while the overlay's search field
// cannot take them yet, kept in order for the field. Each buffering period
// (a generation) ends with its session or the return to idle; hand-overs of an
// older generation find it stale and stop.
//
// Not thread-safe by itself: the interceptor uses it under its state lock.
class SearchKeystrokeBuffer {
  public:
    static constexpr std::size_t capacity = 32;

    // One entry: a copied key-down for the field, or a state-machine event
    // (`tab`, `move`, `number` or `activate`).
    struct BufferedSearchInput {
        enum class Kind { fieldEvent, command };
        Kind kind = Kind::fieldEvent;
        KeyEvent event;
        ShortcutStateMachine::Event command;

        friend bool operator==(const BufferedSearchInput&, const BufferedSearchInput&) = default;
    };

    // Whether the key may be typed into the search field (`flags` are the
    // event's modifier flags).
    static bool isSearchInputKey(std::int64_t keyCode, std::uint64_t flags);
    // Command editing keys: the only keys the field takes with Command held.
    static bool isCommandEditingKey(std::int64_t keyCode);

    std::int64_t generation() const { return generation_; }
    bool searchFieldIsReady() const { return searchFieldIsReady_; }
    std::size_t size() const { return entries_.size(); }
    const std::deque<BufferedSearchInput>& entries() const { return entries_; }

    // A new period: the generation is raised, the buffer emptied and the
    // field counted as not ready.
    void startNewGeneration();

    // Appends a command. When full, `activate` replaces the last entry (the
    // confirmation is never lost) and anything else is dropped.
    void appendCommand(const ShortcutStateMachine::Event& command);
    // Appends a copy of a key-down; false when full (the key is lost).
    bool appendKeystroke(const KeyEvent& event);

    // Hand-over bookkeeping: a hand-over of `generation` may start unless one
    // of the same generation runs already.
    bool beginHandOver(std::int64_t generation);
    void endHandOver(std::int64_t generation);

    std::optional<BufferedSearchInput> takeFirst();
    // The field lost the focus or refused a key: the rest is discarded.
    void discard();
    // Everything was handed over and the field has the focus: typing may go
    // straight to it.
    void markReady() { searchFieldIsReady_ = true; }

  private:
    std::deque<BufferedSearchInput> entries_;
    std::int64_t generation_ = 0;
    bool searchFieldIsReady_ = false;
    std::optional<std::int64_t> drainingGeneration_;
};

}  // namespace vorsett
