#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "overlay/theme/OverlayThemeTokens.h"
#include "overlay/views/SwitcherContentViewModel.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Image.h"

namespace vorsett {

// Where the list view puts its layer views for one model: the decisions of
// its layout pass, made without drawing so they can be checked headless.

// States that fade an icon: minimized, hidden or held back by Screen Time.
inline constexpr std::uint8_t fadedStateMask = 0x23;

// 0.5 for a faded state (without increased contrast), else 1.
double stateOpacity(WindowState state, bool increaseContrast);
// The state of a window or application target.
WindowState targetState(const SwitchTarget& target);

// ---- Workspace badges ------------------------------------------------------------

struct WorkspaceBadgePlacement {
    WindowIdentity identity;
    std::shared_ptr<const Image> image;
    // The badge square at the icon's lower right corner (list view coordinates).
    Rect badgeSquare;
    // The badge view's frame in the clip view's coordinates (the square inset by 1).
    Rect viewFrame;
    double imageCornerRadius = 0;
    double imageOpacity = 1;

    friend bool operator==(const WorkspaceBadgePlacement&,
                           const WorkspaceBadgePlacement&) = default;
};

// The badges of the visible window rows that show a chat workspace's icon;
// rows whose badge lies outside the list get none.
std::vector<WorkspaceBadgePlacement> workspaceBadgePlacements(
    const Rect& listFrame, const SwitcherContentViewModel& model,
    const std::vector<VisibleRow>& visibleRows, bool increaseContrast);

// ---- Lift, scope surface and preview card ---------------------------------------------

// The highlighted row's frame, inset 2 pt at the top and bottom with the
// native theme; none without a highlighted row.
std::optional<Rect> liftFrame(const SwitcherContentViewModel& model, const Rect& listFrame);

// The surface under a scoped list: the theme's colour while the rail shows
// and the list has targets.
std::optional<Color> scopeListSurfaceColor(const SwitcherContentViewModel& model,
                                           const OverlayThemeTokens& tokens);
// From the rail's right edge to the sheet (with the preview column) or the
// view's right edge, as tall as the rail.
Rect scopeListSurfaceFrame(const Rect& railFrame, const Rect& listFrame, bool showsPreviewColumn,
                           double boundsMaxX);

struct TargetLiftPresentation {
    bool isShown = false;
    // In the lift view's coordinates (the lift view covers the list frame).
    Rect targetFrame;
    std::optional<Color> fill;
    double cornerRadius = 0;
    std::optional<Color> borderColor;
    double borderWidth = 0;
    std::optional<OverlayThemeTokens::LiftShadow> shadow;

    friend bool operator==(const TargetLiftPresentation&, const TargetLiftPresentation&) = default;
};
TargetLiftPresentation targetLift(const SwitcherContentViewModel& model, const Rect& listFrame,
                                  const OverlayThemeTokens& tokens, bool increaseContrast);

// The preview frame the stack card sits behind: only for a previewed row
// that can be opened into children.
std::optional<Rect> previewStackCardFrame(const SwitcherContentViewModel& model);

// ---- Preview fallback ---------------------------------------------------------------

// What the preview column shows for a target without a preview image: the
// application's icon, beside a square with the window's workspace icon or
// profile symbol when it has one.
struct PreviewFallback {
    enum class Identity { none, workspace, profile };

    bool applies = false;
    Identity identity = Identity::none;
    std::shared_ptr<const Image> workspaceImage;
    std::optional<std::string> profileSymbolName;
    std::optional<IconHandle> icon;
    Rect iconFrame;
    Rect squareFrame;
    std::optional<Color> squareColor;
    double squareCornerRadius = 36;
    std::optional<Color> squareBorderColor;
    double squareBorderWidth = 0;
    // The identity image inside the square, in the square's coordinates.
    Rect identityImageFrame;
    double identityImageCornerRadius = 0;
    double opacity = 1;

    friend bool operator==(const PreviewFallback&, const PreviewFallback&) = default;
};
// `profileSymbolExists` tells whether a symbol image of a name can be made.
PreviewFallback previewFallback(const SwitcherContentViewModel& model,
                                const OverlayThemeTokens& tokens, bool increaseContrast,
                                const std::function<bool(const std::string&)>& profileSymbolExists);

// ---- Overflow cues --------------------------------------------------------------------

struct OverflowCues {
    Rect top;
    Rect bottom;
    Color color;
    double opacity = 1;
    Color ruleColor;
    bool usesRule = false;

    friend bool operator==(const OverflowCues&, const OverflowCues&) = default;
};
OverflowCues overflowCues(const SwitcherContentViewModel& model, const Rect& listFrame,
                          const VisibleListItems& items, const OverlayThemeTokens& tokens,
                          bool increaseContrast);

}  // namespace vorsett
