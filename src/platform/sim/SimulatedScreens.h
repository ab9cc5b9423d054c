#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Screens.h"

namespace vorsett {

// Screens a test sets up directly, already in y-up global coordinates. The
// first screen is the primary one; the main screen is the primary unless a
// test moves keyboard focus to another screen with `setMainScreenIndex`.
class SimulatedScreens : public Screens {
  public:
    SimulatedScreens() = default;
    explicit SimulatedScreens(std::vector<Screen> screens) : screens_(std::move(screens)) {}

    // One screen of `frame` with a visible frame less a top bar of
    // `topBarHeight`, at `scale`.
    static Screen screen(const Rect& frame, double topBarHeight = 0, double scale = 1);

    void setScreens(std::vector<Screen> screens);
    // An index past the end, or nothing, makes the primary screen main again.
    void setMainScreenIndex(std::optional<std::size_t> index);

    std::vector<Screen> screens() const override;
    std::optional<Screen> mainScreen() const override;

  private:
    mutable std::mutex mutex_;
    std::vector<Screen> screens_;
    std::optional<std::size_t> mainIndex_;
};

}  // namespace vorsett
