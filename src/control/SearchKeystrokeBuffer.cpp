#include "control/SearchKeystrokeBuffer.h"

#include <set>

#include "settings/KeyboardShortcut.h"

namespace vorsett {

bool SearchKeystrokeBuffer::isCommandEditingKey(std::int64_t keyCode) {
    return KeyboardShortcut::searchFieldCommandKeyCodes().count(keyCode) != 0;
}

bool SearchKeystrokeBuffer::isSearchInputKey(std::int64_t keyCode, std::uint64_t flags) {
    if ((flags & ModifierFlags::command) != 0) {
        if ((flags & (ModifierFlags::control | ModifierFlags::option)) != 0 ||
            !isCommandEditingKey(keyCode)) {
            return false;
        }
    }
    // The main block without Return and Tab, Delete, the keypad, Forward
    // Delete and the horizontal arrows; never Escape, function keys or the
    // vertical arrows.
    static const std::set<std::int64_t> extraKeys{51, 65, 67,  69,  75,  78,  81,  82,  83,
                                                  84, 85, 86,  87,  88,  89,  91,  92,  93,
                                                  94, 95, 115, 116, 117, 119, 121, 123, 124};
    if (keyCode >= 0 && keyCode <= 50) {
        return keyCode != 36 && keyCode != 48;
    }
    return extraKeys.count(keyCode) != 0;
}

void SearchKeystrokeBuffer::startNewGeneration() {
    ++generation_;
    entries_.clear();
    searchFieldIsReady_ = false;
}

void SearchKeystrokeBuffer::appendCommand(const ShortcutStateMachine::Event& command) {
    BufferedSearchInput entry{BufferedSearchInput::Kind::command, KeyEvent{}, command};
    if (entries_.size() >= capacity) {
        if (command.kind != ShortcutStateMachine::Event::Kind::activate) {
            return;
        }
        entries_.pop_back();
    }
    entries_.push_back(std::move(entry));
}

bool SearchKeystrokeBuffer::appendKeystroke(const KeyEvent& event) {
    if (entries_.size() >= capacity) {
        return false;
    }
    entries_.push_back(BufferedSearchInput{BufferedSearchInput::Kind::fieldEvent, event,
                                           ShortcutStateMachine::Event{}});
    return true;
}

bool SearchKeystrokeBuffer::beginHandOver(std::int64_t generation) {
    if (generation != generation_ || drainingGeneration_ == generation) {
        return false;
    }
    drainingGeneration_ = generation;
    return true;
}

void SearchKeystrokeBuffer::endHandOver(std::int64_t generation) {
    if (drainingGeneration_ == generation) {
        drainingGeneration_.reset();
    }
}

std::optional<SearchKeystrokeBuffer::BufferedSearchInput> SearchKeystrokeBuffer::takeFirst() {
    if (entries_.empty()) {
        return std::nullopt;
    }
    BufferedSearchInput first = std::move(entries_.front());
    entries_.pop_front();
    return first;
}

void SearchKeystrokeBuffer::discard() {
    entries_.clear();
    searchFieldIsReady_ = false;
}

}  // namespace vorsett
