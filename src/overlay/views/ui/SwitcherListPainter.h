#pragma once

#include <QImage>
#include <QRegion>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "overlay/theme/OverlayLayout.h"
#include "overlay/theme/OverlayThemeTokens.h"
#include "overlay/views/ListRowDrawing.h"
#include "overlay/views/SwitcherContentViewModel.h"
#include "overlay/views/WindowStatusPresentation.h"
#include "platform/Color.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "platform/SystemAppearance.h"

class QPainter;

namespace vorsett {

// How the list's drawing reaches application icons. The content view owns the
// lookup and the caches behind these; every member may be empty.
struct SwitcherListIcons {
    // The image behind an icon handle; null when it is unknown, and then the
    // row draws no icon.
    std::function<std::shared_ptr<const Image>(const IconHandle&)> image;
    // `image` rendered as a square bitmap of `pixelSide` pixels, from the
    // content view's raster cache. Without it (or when it answers a null
    // image) the painter scales the image itself while drawing.
    std::function<QImage(const Image& image, int pixelSide)> raster;
    // The ghost colour of the card behind an expandable row's icon as it is
    // shown (its alpha already set for display); `emphasized` for the
    // highlighted row of a filled selection. Without it the card takes the
    // tokens' accent colour at the plain ghost alpha.
    std::function<Color(const Image& image, bool emphasized)> ghostColor;
};

// Everything one drawing pass of the list reads: what the content view knows
// at paint time. The painter keeps nothing between passes.
struct SwitcherListDrawingInput {
    // The model last applied; without one nothing is drawn.
    const SwitcherContentViewModel* model = nullptr;
    // The tokens resolved for the last applied model. Without them the mist
    // theme's tokens for `environment` are taken from the theme cache.
    std::optional<OverlayThemeTokens> tokens;
    // The appearance inputs of the last apply (the content view's rendering
    // environment); its increase-contrast flag selects the outlined variants.
    OverlayAppearanceEnvironment environment;
    // The system colours the identity badges are drawn in. Without them they
    // are read from the installed system appearance for `environment`.
    std::optional<SystemColors> systemColors;
    // The width of the shortcut column of the last apply.
    double shortcutColumnWidth = 0;
    // The widest a compact row's context may be drawn (0 when comfortable).
    double contextColumnWidth = 0;
    // The view's bounds, in its own (y-down) coordinates.
    Rect bounds;
    // Pixels per point of the view's window; lines are aligned to them.
    double backingScale = 2;
    // The area that must be drawn (the paint event's region); everything
    // outside it may be skipped. Empty means the whole view.
    QRegion dirtyRegion;
    SwitcherListIcons icons;
};

// Draws everything of the overlay list that is not a layer view, into a
// QPainter set up in the view's coordinates: the sheet behind the preview
// column with its tab to the highlighted row, the divider, the section
// headers, the rows with their badges and state symbols, the guides of a
// grouped tree, the empty state and the preview's status pill. One painter
// serves one pass; it keeps nothing after it.
class SwitcherListPainter {
  public:
    SwitcherListPainter(QPainter& painter, const SwitcherListDrawingInput& input);

    // The whole pass, in order: sheet, then either the empty state or the
    // rows and the preview footer. Answers the list frame it drew into (the
    // content view keeps it for pointer input); nothing without a model, in
    // which case nothing is drawn. A completed pass emits the signpost event
    // "SelectionRendered".
    std::optional<Rect> drawPass();

    // The parts of the pass, for a content view that wants to run them itself.
    void drawSheet(const OverlayLayout& layout);
    void drawRows(const Rect& listFrame);
    void drawEmptyState(const Rect& rect);
    void drawPreviewFooter(const Rect& previewFrame);
    void drawScopeTreeGuides(const Rect& listFrame);
    void drawSectionHeader(const SwitchTargetSection& section, const Rect& rect);
    void drawRow(const ListRowContent& row, const Rect& rect);
    // The round badge of a browser profile at the lower right of an icon.
    void drawProfileBadge(const Rect& iconSquare, const std::string& symbolName, double alpha);
    // The plate under a workspace icon (the icon itself is a layer view).
    void drawWorkspaceBadgePlate(const Rect& iconSquare, double alpha);

    // A row's window-state symbols in 16 pt squares at a 20 pt pitch, ending
    // at the right edge of `rect`, in `tint`. Nothing for an empty list.
    static void drawStatusChips(QPainter& painter,
                                const std::vector<WindowStatusPresentation>& chips,
                                const Color& tint, const Rect& rect);

    // Whether `rect` meets the area this pass must draw.
    bool needsToDraw(const Rect& rect) const;
    // The tokens this pass draws with.
    const OverlayThemeTokens& tokens() const { return tokens_; }

  private:
    void drawRowBadge(const WindowModel& window, const Rect& rowFrame);
    void drawRowIcon(const ListRowContent& row, const Rect& iconRect, double opacity);
    void fillStackedCard(const ListRowContent& row, const Rect& iconRect, bool emphasized,
                         bool dimmed);

    QPainter& painter_;
    const SwitcherListDrawingInput& input_;
    OverlayThemeTokens tokens_;
    SystemColors systemColors_;
};

}  // namespace vorsett
