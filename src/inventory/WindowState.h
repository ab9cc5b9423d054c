#pragma once

#include <cstdint>
#include <initializer_list>

namespace vorsett {

// Why a window is not plainly visible, as a set of bits. Any raw value is accepted.
struct WindowState {
    static constexpr uint8_t minimizedBit = 1;
    static constexpr uint8_t hiddenBit = 2;
    static constexpr uint8_t fullscreenBit = 4;
    static constexpr uint8_t otherSpaceBit = 8;
    static constexpr uint8_t stageManagerBit = 16;
    static constexpr uint8_t screenTimeBit = 32;

    uint8_t rawValue = 0;

    constexpr WindowState() = default;
    constexpr explicit WindowState(uint8_t raw) : rawValue(raw) {}
    constexpr WindowState(std::initializer_list<WindowState> options) {
        for (WindowState option : options) {
            rawValue |= option.rawValue;
        }
    }

    static constexpr WindowState minimized() { return WindowState(minimizedBit); }
    static constexpr WindowState hidden() { return WindowState(hiddenBit); }
    static constexpr WindowState fullscreen() { return WindowState(fullscreenBit); }
    static constexpr WindowState otherSpace() { return WindowState(otherSpaceBit); }
    static constexpr WindowState stageManager() { return WindowState(stageManagerBit); }
    static constexpr WindowState screenTime() { return WindowState(screenTimeBit); }

    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool contains(WindowState other) const {
        return (rawValue & other.rawValue) == other.rawValue;
    }
    constexpr bool isSubset(WindowState other) const { return other.contains(*this); }
    constexpr bool isSuperset(WindowState other) const { return contains(other); }
    constexpr bool isDisjoint(WindowState other) const { return (rawValue & other.rawValue) == 0; }
    // Not on screen: what the switch list puts after the visible windows.
    constexpr bool isMinimizedOrHidden() const {
        return (rawValue & (minimizedBit | hiddenBit)) != 0;
    }

    constexpr WindowState unioned(WindowState other) const {
        return WindowState(static_cast<uint8_t>(rawValue | other.rawValue));
    }
    constexpr WindowState intersection(WindowState other) const {
        return WindowState(static_cast<uint8_t>(rawValue & other.rawValue));
    }
    constexpr WindowState symmetricDifference(WindowState other) const {
        return WindowState(static_cast<uint8_t>(rawValue ^ other.rawValue));
    }
    constexpr WindowState subtracting(WindowState other) const {
        return WindowState(static_cast<uint8_t>(rawValue & ~other.rawValue));
    }

    constexpr void formUnion(WindowState other) { *this = unioned(other); }
    constexpr void formIntersection(WindowState other) { *this = intersection(other); }
    constexpr void formSymmetricDifference(WindowState other) {
        *this = symmetricDifference(other);
    }
    constexpr void subtract(WindowState other) { *this = subtracting(other); }
    constexpr void insert(WindowState other) { formUnion(other); }
    constexpr void remove(WindowState other) { subtract(other); }

    friend constexpr bool operator==(WindowState, WindowState) = default;
};

}  // namespace vorsett
