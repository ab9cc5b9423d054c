#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "inventory/WindowState.h"
#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "overlay/theme/OverlayRowGeometry.h"
#include "overlay/theme/OverlayThemeTokens.h"
#include "overlay/views/SwitcherContentViewModel.h"
#include "overlay/views/WindowStatusPresentation.h"
#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Geometry.h"
#include "platform/RunningApplication.h"
#include "settings/Density.h"
#include "settings/KeyboardShortcut.h"
#include "settings/OverlayTheme.h"

// The decisions behind drawing the overlay list, kept apart from the drawing
// itself: what a row shows, which of its marks appear, where they go and in
// which colours.

namespace vorsett {

// The fonts of the list's empty state: its title and its message.
inline constexpr Font overlayTitleFont() {
    return Font::system(17, FontWeight::semibold);
}
inline constexpr Font overlayBodyFont() {
    return Font::system(13);
}

// What one list row shows, composed from the model for the row drawing.
struct ListRowContent {
    std::string title;
    // Empty for none.
    std::string context;
    // The context is sized before the title.
    bool keepsContextWhole = false;
    // Empty for none.
    std::string count;
    std::optional<IconHandle> icon;
    WindowState state;
    // The row can be opened into child rows.
    bool hasChildren = false;
    std::int64_t index = 0;
    bool isHovered = false;
    Density density = Density::compact;
    // The state symbols to draw; none while the preview column shows.
    std::vector<WindowStatusPresentation> chips;
    std::optional<RowShortcut> shortcut;

    friend bool operator==(const ListRowContent&, const ListRowContent&) = default;
};

// The content of row `index`, which must lie within the model's targets.
ListRowContent listRowContent(const SwitcherContentViewModel& model, std::int64_t index);

// The states that dim a row, its icon and its badge: minimized, hidden and
// held back by Screen Time.
inline constexpr std::uint8_t dimmingStateMask = 0x23;
// Whether a row of `state` is drawn dimmed (never with increase contrast).
bool isDimmedState(WindowState state, bool increaseContrast);

// Which marks one row carries in a pass.
struct ListRowFlags {
    // The highlighted row (selection while searching, else hover, else selection).
    bool highlighted = false;
    bool selected = false;
    // The selected row while the pointer has taken the highlight elsewhere.
    bool selectionMark = false;
    bool increaseContrast = false;
    bool dimmed = false;
    bool previewColumn = false;
    // The theme marks the highlighted row with a filled selection.
    bool filledMark = false;

    friend bool operator==(const ListRowFlags&, const ListRowFlags&) = default;
};

ListRowFlags listRowFlags(const SwitcherContentViewModel& model, const ListRowContent& row,
                          const OverlayAppearanceEnvironment& environment,
                          const OverlayThemeTokens& tokens);

// The frames of a row as the row drawing uses them: the icon square grows for
// the highlighted row, and with the preview column the mist theme's
// selection runs 8 pt past the row to join the sheet.
OverlayRowGeometry drawnRowGeometry(const SwitcherContentViewModel& model, const Rect& rowFrame,
                                    double shortcutColumnWidth, bool highlighted,
                                    bool increaseContrast);

// The highlighted row as the sheet sees it: only the selection fields count.
OverlayRowGeometry sheetRowGeometry(OverlayTheme theme, const Rect& rowFrame,
                                    bool increaseContrast);

// The colours of a row's texts.
struct ListRowColors {
    Color title;
    Color context;
    // Also the disclosure mark and the state symbols.
    Color count;
    Color shortcut;

    friend bool operator==(const ListRowColors&, const ListRowColors&) = default;
};

ListRowColors listRowColors(const OverlayThemeTokens& tokens, const ListRowFlags& flags,
                            bool isHovered);

// The corner radius of a highlighted row's selection fill.
double selectionFillRadius(const ListRowFlags& flags);
// Whether the highlighted row is filled by the drawing (rather than by the
// lifted layer behind the list).
bool drawsSelectionFill(const ListRowFlags& flags, const OverlayThemeTokens& tokens);

// The count text without the arrows the row draws as its own disclosure mark.
std::string countWithoutArrows(const std::string& count);

// The text of the shortcut column: a number with the search shortcut's
// modifier glyphs, or an application's key label.
std::string rowShortcutText(const RowShortcut& shortcut, const KeyboardShortcut& searchShortcut);

// The 16 pt squares of `count` state symbols at a 20 pt pitch, ending at the
// right edge of `rect` and centred on it vertically; in display order, so the
// first is leftmost.
std::vector<Rect> statusChipSquares(std::size_t count, const Rect& rect);

// An image of `size` scaled to fit `square` and centred in it; the square
// itself for an image without area.
Rect fittedImageRect(Size size, const Rect& square);

// Where a window row's identity badge goes: at the lower right of the icon
// square, reaching 3 pt beyond it.
struct IdentityBadgeGeometry {
    Rect iconSquare;
    // The badge's side: 0.62 of the icon's, rounded.
    double side = 0;
    Rect badge;

    friend bool operator==(const IdentityBadgeGeometry&, const IdentityBadgeGeometry&) = default;
};

IdentityBadgeGeometry identityBadgeGeometry(const Rect& rowFrame, bool highlighted, double indent);
// The badge of an icon square already known.
IdentityBadgeGeometry identityBadgeGeometry(const Rect& iconSquare);

// The guide lines of a grouped tree: for each section of a window's tabs, a
// 1 pt line from under the header's window symbol to the middle of its last
// row, on a device pixel, cut to the list and interrupted where the lifted
// row lies. `liftedRow` is the highlighted row when the lifted layer marks it.
std::vector<Rect> scopeTreeGuideRects(const SwitcherContentViewModel& model, const Rect& listFrame,
                                      const std::optional<Rect>& liftedRow, double scale);

// The row the lifted layer marks: the highlighted row when the list has no
// preview column and the tokens lift it.
std::optional<Rect> liftedRowFrame(const SwitcherContentViewModel& model, const Rect& listFrame,
                                   const OverlayThemeTokens& tokens);

// The vertical divider between the list and the sheet: its x and the runs
// from top to bottom that are stroked (the tab may interrupt it).
struct SheetDivider {
    double x = 0;
    std::vector<std::pair<double, double>> runs;

    friend bool operator==(const SheetDivider&, const SheetDivider&) = default;
};

// The divider of the sheet region, or nothing when the theme draws none.
std::optional<SheetDivider> sheetDivider(const SwitcherContentViewModel& model,
                                         const OverlayLayout& layout,
                                         const OverlayThemeTokens& tokens, bool increaseContrast);

// Where the drawing pass puts the preview column's contents (the zero
// rectangle without it).
Rect drawingPreviewRect(const SwitcherContentViewModel& model, const OverlayLayout& layout);

// The rectangle of the empty state: the list, widened to the preview
// column's right edge when it shows.
Rect emptyStateRect(const SwitcherContentViewModel& model, const OverlayLayout& layout);

}  // namespace vorsett
