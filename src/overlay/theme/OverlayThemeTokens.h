#pragma once

#include <optional>

#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/SystemAppearance.h"

namespace vorsett {

// The complete set of colours, widths, opacities and marks a themed view
// draws with, resolved for one theme and appearance.
struct OverlayThemeTokens {
    struct ControlTextColors {
        Color primary;  // the main label
        Color hint;     // a secondary label or key hint on the same fill

        friend bool operator==(const ControlTextColors&, const ControlTextColors&) = default;
    };

    // How the current target is marked.
    enum class TargetMark {
        tab,              // a sheet-coloured tab running into the neighbouring surface
        filledSelection,  // a filled selection
    };

    struct LiftShadow {
        Color color;
        double radius = 0;
        Size offset;

        friend bool operator==(const LiftShadow&, const LiftShadow&) = default;
    };

    Color wash;
    Color sheet;
    Color primaryText;
    Color secondaryText;
    Color tertiaryText;
    Color accentText;
    Color selectionFill;
    Color selectionText;
    Color selectionSecondaryText;
    Color selectionShortcutText;
    Color keyboardShortcutText;
    Color hairline;
    Color outline;
    Color controlFill;
    Color railSelectionFill;
    std::optional<Color> scopeListSurface;
    Color controlHoverFill;
    Color controlPressedFill;
    ControlTextColors controlText;
    ControlTextColors controlHoverText;
    ControlTextColors controlPressedText;
    Color rowHoverFill;
    ControlTextColors rowHoverText;
    Color rowHoverTertiaryText;
    double controlBorderWidth = 0;
    float controlShadowOpacity = 0;
    Color fieldFocusRing;
    Color searchCaret;
    Color fieldHoverFill;
    Color fieldFocusedFill;
    Color chipFill;
    Color previewStackCard;
    double washOpacity = 1;
    TargetMark targetMark = TargetMark::tab;
    std::optional<LiftShadow> liftShadow;
    double buttonRadius = 0;

    // The fixed palette of blue-greys. Reads only the darkness and the
    // contrast and transparency options of the environment.
    static OverlayThemeTokens mist(const OverlayAppearanceEnvironment& environment);

    // Tokens built from the system's dynamic colours as `system` resolves them.
    static OverlayThemeTokens native(const OverlayAppearanceEnvironment& environment,
                                     const SystemAppearance& system);
    // The same with the installed system appearance.
    static OverlayThemeTokens native(const OverlayAppearanceEnvironment& environment);

    friend bool operator==(const OverlayThemeTokens&, const OverlayThemeTokens&) = default;
};

}  // namespace vorsett
