#pragma once

#include <cstddef>

#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "overlay/theme/OverlayThemeTokens.h"
#include "settings/OverlayTheme.h"

namespace vorsett {

// The process-wide cache through which every themed view obtains its tokens.
// Token sets are keyed by theme, darkness, contrast, transparency and the
// accent and selection colours; reduce motion does not change any token.
class OverlayThemeCache {
  public:
    // The entry count at which the next new entry empties the cache first.
    static constexpr std::size_t capacity = 128;

    // The token set for a theme and environment, built on first request. The
    // lock is held while a missing set is built, so each is built once.
    static OverlayThemeTokens tokens(OverlayTheme theme,
                                     const OverlayAppearanceEnvironment& environment);

    // Drops every cached token set (the system colours or the display
    // options changed).
    static void purge();

    // How many token sets are held.
    static std::size_t entryCount();
};

}  // namespace vorsett
