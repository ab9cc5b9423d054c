#include "overlay/views/ListRowDrawing.h"

#include <algorithm>
#include <cmath>

#include "overlay/views/ContentTexts.h"
#include "overlay/views/ListRowGeometry.h"
#include "platform/Strings.h"

namespace vorsett {

namespace {

// The pass's indent of every row in a grouped tree.
double treeIndent(const SwitcherContentViewModel& model) {
    return model.showsGroupedScopeTree ? 14 : 0;
}

bool isValidIndex(const SwitcherContentViewModel& model, std::int64_t index) {
    return index >= 0 && index < static_cast<std::int64_t>(model.targets.size());
}

void eraseAll(std::string& text, const std::string& part) {
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at)) {
        text.erase(at, part.size());
    }
}

}  // namespace

ListRowContent listRowContent(const SwitcherContentViewModel& model, std::int64_t index) {
    const SwitchTarget& target = model.targets.at(static_cast<std::size_t>(index));
    ListRowContent row;
    row.index = index;
    row.isHovered = model.hoveredIndex && *model.hoveredIndex == index;
    row.density = model.density;
    row.shortcut = model.shortcut(index);
    if (const WindowModel* window = targetWindow(target)) {
        const WindowRowPresentation presentation = windowRowPresentation(*window, model);
        row.title = window->displayTitle();
        row.context = presentation.context;
        row.keepsContextWhole = presentation.keepsContextWhole;
        row.count = presentation.count;
        row.icon = window->applicationIcon;
        row.state = window->state;
        row.hasChildren = model.hasChildren(target);
    } else if (const ApplicationTarget* application = targetApplication(target)) {
        const bool found = application->source == ApplicationTargetSource::searchResult;
        // The name is outside text: only ever a format argument.
        row.title = found ? localizedFormat("open_application", application->application.name)
                          : application->application.name;
        row.context = found ? std::string() : application->application.name;
        row.icon = application->application.icon;
        row.state = application->application.state;
    }
    if (!model.showsPreviewColumn) {
        row.chips = WindowStatusPresentation::presentations(row.state);
    }
    return row;
}

bool isDimmedState(WindowState state, bool increaseContrast) {
    return !increaseContrast && (state.rawValue & dimmingStateMask) != 0;
}

ListRowFlags listRowFlags(const SwitcherContentViewModel& model, const ListRowContent& row,
                          const OverlayAppearanceEnvironment& environment,
                          const OverlayThemeTokens& tokens) {
    ListRowFlags flags;
    flags.highlighted = row.index == model.highlightedIndex();
    flags.selected = row.index == model.selectedIndex;
    flags.selectionMark = !model.isSearching && flags.selected && model.hoveredIndex &&
                          *model.hoveredIndex != row.index;
    flags.increaseContrast = environment.increaseContrast;
    flags.dimmed = isDimmedState(row.state, flags.increaseContrast);
    flags.previewColumn = model.showsPreviewColumn;
    flags.filledMark = tokens.targetMark == OverlayThemeTokens::TargetMark::filledSelection;
    return flags;
}

OverlayRowGeometry drawnRowGeometry(const SwitcherContentViewModel& model, const Rect& rowFrame,
                                    double shortcutColumnWidth, bool highlighted,
                                    bool increaseContrast) {
    OverlayRowGeometry row =
        listRowGeometry(rowFrame, treeIndent(model), shortcutColumnWidth, highlighted);
    row.isJoined = highlighted && model.showsPreviewColumn && model.theme == OverlayTheme::mist;
    if (model.theme == OverlayTheme::mist) {
        row.selectionFrame = {rowFrame.minX(), rowFrame.minY(),
                              rowFrame.width() + (row.isJoined ? 8 : 0), rowFrame.height()};
    } else {
        row.selectionFrame = {rowFrame.minX(), rowFrame.minY() + 2, rowFrame.width(),
                              rowFrame.height() - 4};
    }
    row.joinRadius = row.isJoined && !increaseContrast ? 10 : 0;
    return row;
}

OverlayRowGeometry sheetRowGeometry(OverlayTheme theme, const Rect& rowFrame,
                                    bool increaseContrast) {
    OverlayRowGeometry row;
    row.rowFrame = rowFrame;
    if (theme == OverlayTheme::mist) {
        row.selectionFrame = {rowFrame.minX(), rowFrame.minY(), rowFrame.width() + 8,
                              rowFrame.height()};
        row.joinRadius = increaseContrast ? 0 : 10;
        row.isJoined = true;
    } else {
        row.selectionFrame = {rowFrame.minX(), rowFrame.minY() + 2, rowFrame.width(),
                              std::max(0.0, rowFrame.height() - 4)};
        row.joinRadius = 0;
        row.isJoined = false;
    }
    return row;
}

ListRowColors listRowColors(const OverlayThemeTokens& tokens, const ListRowFlags& flags,
                            bool isHovered) {
    if (flags.highlighted && flags.filledMark) {
        return {flags.dimmed ? tokens.selectionSecondaryText : tokens.selectionText,
                tokens.selectionSecondaryText, tokens.selectionSecondaryText,
                tokens.selectionShortcutText};
    }
    if (!flags.highlighted && isHovered) {
        return {flags.dimmed ? tokens.rowHoverText.hint : tokens.rowHoverText.primary,
                tokens.rowHoverText.hint, tokens.rowHoverTertiaryText, tokens.rowHoverText.hint};
    }
    return {flags.dimmed ? tokens.secondaryText : tokens.primaryText, tokens.secondaryText,
            tokens.tertiaryText,
            flags.selected ? tokens.keyboardShortcutText : tokens.secondaryText};
}

double selectionFillRadius(const ListRowFlags& flags) {
    if (flags.filledMark) {
        return 8;
    }
    return flags.previewColumn ? 10 : 12;
}

bool drawsSelectionFill(const ListRowFlags& flags, const OverlayThemeTokens& tokens) {
    return flags.highlighted && (flags.previewColumn || !tokens.liftShadow);
}

std::string countWithoutArrows(const std::string& count) {
    std::string text = count;
    eraseAll(text, " ›");
    eraseAll(text, " →");
    return text;
}

std::string rowShortcutText(const RowShortcut& shortcut, const KeyboardShortcut& searchShortcut) {
    if (shortcut.kind == RowShortcut::Kind::label) {
        return shortcut.label;
    }
    const KeyboardShortcut number(0, searchShortcut.modifierRawValue & 0x1E0000,
                                  std::to_string(shortcut.number));
    return number.displayString();
}

std::vector<Rect> statusChipSquares(std::size_t count, const Rect& rect) {
    std::vector<Rect> squares(count);
    double x = rect.maxX() - 16;
    for (std::size_t i = count; i-- > 0;) {
        squares[i] = Rect{x, rect.midY() - 8, 16, 16};
        x -= 20;
    }
    return squares;
}

Rect fittedImageRect(Size size, const Rect& square) {
    if (!(size.width > 0 && size.height > 0)) {
        return square;
    }
    const double s = std::min(square.width() / size.width, square.height() / size.height);
    const double w = size.width * s;
    const double h = size.height * s;
    return Rect{square.midX() - w / 2, square.midY() - h / 2, w, h};
}

IdentityBadgeGeometry identityBadgeGeometry(const Rect& iconSquare) {
    IdentityBadgeGeometry geometry;
    geometry.iconSquare = iconSquare;
    geometry.side = std::round(0.62 * iconSquare.width());
    const double b = geometry.side;
    geometry.badge = Rect{iconSquare.maxX() - b + 3, iconSquare.maxY() - b + 3, b, b};
    return geometry;
}

IdentityBadgeGeometry identityBadgeGeometry(const Rect& rowFrame, bool highlighted, double indent) {
    const double z = highlighted ? 28 : 24;
    return identityBadgeGeometry(
        Rect{rowFrame.minX() + 8 + indent + (32 - z) / 2, rowFrame.midY() - z / 2, z, z});
}

std::optional<Rect> liftedRowFrame(const SwitcherContentViewModel& model, const Rect& listFrame,
                                   const OverlayThemeTokens& tokens) {
    const std::int64_t highlighted = model.highlightedIndex();
    if (model.showsPreviewColumn || !tokens.liftShadow || !isValidIndex(model, highlighted)) {
        return std::nullopt;
    }
    return model.rowFrame(highlighted, listFrame);
}

std::vector<Rect> scopeTreeGuideRects(const SwitcherContentViewModel& model, const Rect& listFrame,
                                      const std::optional<Rect>& liftedRow, double scale) {
    std::vector<Rect> guides;
    if (!model.showsGroupedScopeTree) {
        return guides;
    }
    const WindowListRowLayout layout = model.rowLayout(listFrame);
    for (const SwitchTargetSection& section : model.sections) {
        if (!section.kind.isWindowTabs() || section.count < 1) {
            continue;
        }
        const Rect first = layout.rowFrame(section.startIndex);
        const Rect last = layout.rowFrame(section.startIndex + section.count - 1);
        const Rect header{listFrame.minX(), first.minY() - 28, listFrame.width(), 28};
        const Rect glyph{header.minX() + 8, header.midY() - 6, 12, 12};
        const double top = glyph.maxY() + 4;
        const double x = std::round(scale * (glyph.midX() - 0.5)) / scale;
        const double height = std::max(0.0, last.midY() - top);
        const Rect line{x, top, 1, height};
        if (!line.intersects(listFrame)) {
            continue;
        }
        const Rect g = line.intersection(listFrame);
        if (g.width() <= 0 || g.height() <= 0) {
            continue;
        }
        if (liftedRow && liftedRow->intersects(g)) {
            const double above = std::max(0.0, liftedRow->minY() - g.minY());
            const double m = std::max(g.minY(), liftedRow->maxY());
            const double below = std::max(0.0, g.maxY() - m);
            if (above > 0) {
                guides.push_back({g.minX(), g.minY(), g.width(), above});
            }
            if (below > 0) {
                guides.push_back({g.minX(), m, g.width(), below});
            }
        } else {
            guides.push_back(g);
        }
    }
    return guides;
}

std::optional<SheetDivider> sheetDivider(const SwitcherContentViewModel& model,
                                         const OverlayLayout& layout,
                                         const OverlayThemeTokens& tokens, bool increaseContrast) {
    const bool filled = tokens.targetMark == OverlayThemeTokens::TargetMark::filledSelection;
    if (model.targets.empty() || !model.showsPreviewColumn || !(filled || increaseContrast)) {
        return std::nullopt;
    }
    const Rect sheet = layout.sheetRegionFrame();
    const Rect list = layout.listFrame();
    SheetDivider divider;
    divider.x = sheet.minX() + 0.5;
    const std::int64_t index = model.highlightedIndex();
    if (!filled && isValidIndex(model, index)) {
        const Rect row = model.rowFrame(index, list);
        if (row.intersects(list)) {
            const Rect through = row.intersection(list);
            const double gapTop = through.minY() + 2.5;
            const double gapBottom = through.maxY() - 2.5;
            if (gapTop > sheet.minY()) {
                divider.runs.push_back({sheet.minY(), std::min(gapTop, sheet.maxY())});
            }
            if (gapBottom < sheet.maxY()) {
                divider.runs.push_back({std::max(gapBottom, sheet.minY()), sheet.maxY()});
            }
            return divider;
        }
    }
    divider.runs.push_back({sheet.minY(), sheet.maxY()});
    return divider;
}

Rect drawingPreviewRect(const SwitcherContentViewModel& model, const OverlayLayout& layout) {
    return model.showsPreviewColumn ? layout.previewFrame() : Rect{};
}

Rect emptyStateRect(const SwitcherContentViewModel& model, const OverlayLayout& layout) {
    const Rect list = layout.listFrame();
    const double right =
        model.showsPreviewColumn ? drawingPreviewRect(model, layout).maxX() : list.maxX();
    return Rect{list.minX(), list.minY(), right - list.minX(), list.height()};
}

}  // namespace vorsett
