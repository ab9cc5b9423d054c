#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "overlay/theme/OverlayImageRaster.h"
#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/views/ListRowGeometry.h"
#include "overlay/views/OverlaySymbolNames.h"
#include "overlay/views/ui/ListPaintingSupport.h"
#include "overlay/views/ui/SwitcherListPainter.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

void SwitcherListPainter::drawRow(const ListRowContent& row, const Rect& rect) {
    if (input_.model == nullptr) {
        return;
    }
    const SwitcherContentViewModel& model = *input_.model;
    const ListRowFlags flags = listRowFlags(model, row, input_.environment, tokens_);
    const OverlayRowGeometry geometry = drawnRowGeometry(model, rect, input_.shortcutColumnWidth,
                                                         flags.highlighted, flags.increaseContrast);
    const ListRowColors colors = listRowColors(tokens_, flags, row.isHovered);

    // 1. The selection fill (in the mist theme without the preview column the
    // lifted layer behind the list marks the row instead).
    if (drawsSelectionFill(flags, tokens_)) {
        const QColor fill = toQColor(tokens_.selectionFill);
        const double radius = selectionFillRadius(flags);
        if (geometry.isJoined) {
            painter_.fillPath(toQtPath(rowSelectionPath(geometry, radius), true), fill);
        } else {
            painter_.fillPath(roundedRectPath(geometry.selectionFrame, radius), fill);
        }
        if (!flags.filledMark && flags.previewColumn) {
            // Continues the selection into the gap the sheet's tab reaches into.
            painter_.fillRect(toQt(Rect{rect.maxX() - 8, geometry.selectionFrame.minY(), 16,
                                        geometry.selectionFrame.height()}),
                              fill);
        }
        if (flags.increaseContrast) {
            painter_.strokePath(toQtPath(rowSelectionPath(geometry, radius), false),
                                QPen(toQColor(tokens_.outline), 1));
        }
    }
    // 2. Hover fill of a row the pointer rests on while searching.
    if (!flags.highlighted && row.isHovered) {
        painter_.fillPath(
            roundedRectPath(Rect{rect.minX(), rect.minY() + 2, rect.width(), rect.height() - 4}, 8),
            toQColor(tokens_.rowHoverFill));
    }
    // 3. The selected row's bar while the highlight is elsewhere.
    if (flags.selectionMark) {
        painter_.fillPath(roundedRectPath(geometry.markFrame, 2), toQColor(tokens_.accentText));
    }
    // 4, 5. The card behind an expandable row's icon, then the icon.
    const Rect iconRect = geometry.iconFrame;
    if (row.hasChildren) {
        fillStackedCard(row, iconRect, flags.highlighted && flags.filledMark, flags.dimmed);
    }
    drawRowIcon(row, iconRect, flags.dimmed ? 0.5 : 1);

    // 6. The count label and the disclosure mark.
    const std::string count = countWithoutArrows(row.count);
    const TrailingLabelLayout trailing = trailingLabelLayout(geometry, count, row.hasChildren);
    const QFont body = toQFont(ListRowFonts::body());
    if (trailing.disclosureFrame) {
        const QFont mark = toQFont(Font::system(17));
        drawTextLine(painter_, "›", mark, colors.count, lineBox(*trailing.disclosureFrame, mark),
                     Qt::AlignRight);
    }
    if (trailing.labelFrame) {
        drawTextLine(painter_, count, body, colors.count, lineBox(*trailing.labelFrame, body),
                     Qt::AlignRight);
    }

    // 7. Where the title, the context and the state symbols go.
    const double titleWidth = roundedTextWidth(row.title, ListRowFonts::title());
    const double contextWidth = roundedTextWidth(row.context, ListRowFonts::body());
    RowTextLayoutInput layoutInput;
    layoutInput.rowFrame = rect;
    layoutInput.indent = model.showsGroupedScopeTree ? 14 : 0;
    layoutInput.trailingWidth = input_.shortcutColumnWidth;
    layoutInput.countText = count;
    layoutInput.reservesDisclosure = row.hasChildren;
    layoutInput.titleWidth = titleWidth;
    layoutInput.contextWidth = contextWidth;
    layoutInput.contextIsEmpty = row.context.empty();
    layoutInput.keepsContextWhole = row.keepsContextWhole;
    layoutInput.isComfortable = row.density == Density::comfortable;
    layoutInput.contextColumnWidth = input_.contextColumnWidth;
    layoutInput.stateCount = static_cast<int>(row.chips.size());
    const RowTextLayout text = rowTextLayout(layoutInput);

    const QFont titleFont =
        toQFont(Font::system(15, flags.highlighted ? FontWeight::semibold : FontWeight::regular));
    Rect titleBox;
    std::optional<Rect> contextBox;
    bool contextIsTwoLine = false;
    if (text.isTwoLine) {
        const double c = text.stripFrame ? text.stripFrame->width() : 0;
        const double gap = c > 0 ? 8 : 0;
        const double q = std::min(std::max(0.0, text.usableWidth - c - gap), contextWidth);
        titleBox = Rect{text.textLeft, rect.midY() - 21, text.usableWidth, 21};
        contextBox = Rect{text.textLeft, rect.midY() + 1, q, 18};
        contextIsTwoLine = true;
    } else {
        if (text.contextWidth > 0) {
            contextBox = Rect{text.textRight - text.contextWidth, rect.minY(), text.contextWidth,
                              rect.height()};
        }
        double right = text.textRight;
        if (text.stripFrame) {
            right = text.stripFrame->minX() - 12;
        } else if (contextBox) {
            right = contextBox->minX() - 12;
        }
        titleBox = lineBox(
            Rect{text.textLeft, rect.minY(), std::max(0.0, right - text.textLeft), rect.height()},
            titleFont);
    }

    // 8. State symbols.
    if (!row.chips.empty() && text.stripFrame) {
        drawStatusChips(painter_, row.chips, colors.count, *text.stripFrame);
    }
    // 9. Title.
    drawTextLine(painter_, row.title, titleFont, colors.title, titleBox, Qt::AlignLeft);
    // 10. Context, shortened part by part before the line's own truncation.
    if (contextBox && contextBox->width() > 0) {
        const std::string fitted =
            fittedDetailText(row.context, ListRowFonts::body(), contextBox->width());
        const Rect box = contextIsTwoLine ? *contextBox : lineBox(*contextBox, body);
        drawTextLine(painter_, fitted, body, colors.context, box,
                     contextIsTwoLine ? Qt::AlignLeft : Qt::AlignRight);
    }
    // 11. Shortcut.
    if (row.shortcut) {
        const double weight =
            flags.selected ? (flags.increaseContrast ? FontWeight::bold : FontWeight::semibold)
                           : FontWeight::regular;
        const QFont font = toQFont(Font::system(13, weight));
        drawTextLine(painter_, rowShortcutText(*row.shortcut, model.overlaySearchShortcut), font,
                     colors.shortcut, lineBox(geometry.trailingFrame, font), Qt::AlignRight);
    }
}

void SwitcherListPainter::fillStackedCard(const ListRowContent& row, const Rect& iconRect,
                                          bool emphasized, bool dimmed) {
    std::shared_ptr<const Image> image;
    if (row.icon && input_.icons.image) {
        image = input_.icons.image(*row.icon);
    }
    Color ghost = tokens_.accentText.withAlpha(input_.environment.increaseContrast ? 0.8 : 0.55);
    if (image && input_.icons.ghostColor) {
        ghost = input_.icons.ghostColor(*image, emphasized);
    }
    if (!dimmed) {
        const double side = 0.72 * iconRect.width();
        painter_.fillPath(
            roundedRectPath(Rect{iconRect.midX() - side / 2, iconRect.minY() - 2, side, side}, 4),
            toQColor(ghost));
        return;
    }
    painter_.fillPath(toQtPath(stackedCardEdgePath(iconRect), true),
                      toQColor(ghost.withAlpha(ghost.alpha / 2)));
}

void SwitcherListPainter::drawRowIcon(const ListRowContent& row, const Rect& iconRect,
                                      double opacity) {
    const std::shared_ptr<const Image> image =
        row.icon && input_.icons.image ? input_.icons.image(*row.icon) : nullptr;
    if (!image) {
        // An application without an icon of its own (an installed one found
        // in search, say) shows the placeholder the settings show for it,
        // so that its row is not left with a hole.
        const double side = std::round(iconRect.width() * 0.75);
        if (auto symbol =
                OverlaySymbolImages::image(std::string(OverlaySymbolNames::applicationPlaceholder),
                                           tokens_.secondaryText, side, FontWeight::regular)) {
            drawImageFitted(
                painter_, *symbol,
                Rect{iconRect.midX() - side / 2, iconRect.midY() - side / 2, side, side}, opacity);
        }
        return;
    }
    // Icons carry a margin inside their artwork: enlarge about the centre so
    // the artwork itself fills the icon square.
    const double side = iconRect.width() * OverlayImageRaster::applicationIconScale;
    const Rect target{iconRect.midX() - side / 2, iconRect.midY() - side / 2, side, side};
    const int pixelSide = static_cast<int>(std::lround(side * input_.backingScale));
    QImage bitmap;
    if (input_.icons.raster && pixelSide > 0) {
        bitmap = input_.icons.raster(*image, pixelSide);
    }
    if (bitmap.isNull()) {
        bitmap = toQImage(*image);
    }
    if (bitmap.isNull()) {
        return;
    }
    painter_.save();
    painter_.setOpacity(painter_.opacity() * opacity);
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter_.drawImage(toQt(target), bitmap);
    painter_.restore();
}

}  // namespace vorsett
