#include "overlay/views/ListRowGeometry.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/Text.h"
#include "platform/TextMeasurer.h"

namespace vorsett {

namespace {

std::vector<std::string> splitDetail(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t found = text.find(separator, start);
        if (found == std::string::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
}

std::string joinParts(const std::vector<std::string>& parts, std::size_t count,
                      const std::string& separator) {
    std::string result;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            result += separator;
        }
        result += parts[i];
    }
    return result;
}

}  // namespace

double roundedTextWidth(const std::string& text, const Font& font) {
    if (text.empty()) {
        return 0;
    }
    return std::ceil(textMeasurer().measuredTextWidth(text, font));
}

OverlayRowGeometry listRowGeometry(const Rect& rowFrame, double indent, double trailingWidth,
                                   bool isHighlighted) {
    const double w = std::max(trailingWidth, 0.0);
    OverlayRowGeometry row;
    row.rowFrame = rowFrame;
    row.iconSlotFrame = {rowFrame.minX() + 8 + indent, rowFrame.minY(), 32, rowFrame.height()};
    const double side = isHighlighted ? 28 : 24;
    row.iconFrame = {row.iconSlotFrame.midX() - side / 2, row.iconSlotFrame.midY() - side / 2, side,
                     side};
    row.trailingFrame = {rowFrame.maxX() - 12 - w, rowFrame.minY(), w, rowFrame.height()};
    const double textLeft = rowFrame.minX() + 50 + indent;
    const double textEnd = w > 0 ? row.trailingFrame.minX() : rowFrame.maxX();
    row.textFrame = {textLeft, rowFrame.minY(), std::max(0.0, textEnd - 12 - textLeft),
                     rowFrame.height()};
    row.selectionFrame = rowFrame;
    row.joinRadius = 0;
    row.markFrame = {rowFrame.minX(), rowFrame.midY() - 11, 3, 22};
    row.isJoined = false;
    return row;
}

OverlayPath rowSelectionPath(const OverlayRowGeometry& row, double cornerRadius) {
    const Rect& f = row.selectionFrame;
    if (!row.isJoined) {
        return OverlayPath::roundedRectangle(f, cornerRadius);
    }
    const double rr = std::min(f.height() / 2, cornerRadius);
    const double k = rr * quarterCircleControl;
    OverlayPath path;
    path.moveTo({f.maxX(), f.minY()});
    path.lineTo({f.minX() + rr, f.minY()});
    path.curveTo({f.minX(), f.minY() + rr}, {f.minX() + rr - k, f.minY()},
                 {f.minX(), f.minY() + rr - k});
    path.lineTo({f.minX(), f.maxY() - rr});
    path.curveTo({f.minX() + rr, f.maxY()}, {f.minX(), f.maxY() - rr + k},
                 {f.minX() + rr - k, f.maxY()});
    path.lineTo({f.maxX(), f.maxY()});
    return path;
}

OverlayPath joinedSelectionPath(const OverlayRowGeometry& row, const Rect& sheet,
                                const Rect& list) {
    const Rect gap{list.maxX(), list.minY(), sheet.minX() - list.maxX(), list.height()};
    const bool meets = row.selectionFrame.intersects(gap);
    const Rect tab = row.selectionFrame.intersection(gap);
    if (!row.isJoined || !meets || tab.width() == 0 || tab.height() == 0) {
        return OverlayPath::rectangle(sheet);
    }
    // Fillets only when the whole row shows: a row cut by the list's edge
    // meets the sheet with square corners.
    const bool rowInside = list.minY() <= row.rowFrame.minY() && row.rowFrame.maxY() <= list.maxY();
    const double r = rowInside ? row.joinRadius : 0;
    const double top = std::clamp(tab.minY() - sheet.minY(), 0.0, r);
    const double bottom = std::clamp(sheet.maxY() - tab.maxY(), 0.0, r);
    const double ax = sheet.minX();
    OverlayPath path;
    path.moveTo({sheet.maxX(), sheet.minY()});
    path.lineTo({ax, sheet.minY()});
    path.lineTo({ax, tab.minY() - top});
    if (top > 0) {
        path.curveTo({ax - top, tab.minY()}, {ax, tab.minY() - top}, {ax, tab.minY()});
    }
    path.lineTo({list.maxX(), tab.minY()});
    path.lineTo({list.maxX(), tab.maxY()});
    path.lineTo({ax - bottom, tab.maxY()});
    if (bottom > 0) {
        path.curveTo({ax, tab.maxY() + bottom}, {ax, tab.maxY()}, {ax, tab.maxY() + bottom});
    }
    path.lineTo({ax, sheet.maxY()});
    path.lineTo({sheet.maxX(), sheet.maxY()});
    path.close();
    return path;
}

TrailingLabelLayout trailingLabelLayout(const OverlayRowGeometry& row, const std::string& text,
                                        bool reservesDisclosure) {
    TrailingLabelLayout layout;
    const Rect& r = row.rowFrame;
    double right = row.textFrame.maxX();
    if (reservesDisclosure) {
        layout.disclosureFrame = Rect{right - 12, r.minY(), 12, r.height()};
        right -= 20;
    }
    if (text.empty()) {
        layout.textRightEdge = right;
        return layout;
    }
    const double w = roundedTextWidth(text, ListRowFonts::body());
    layout.labelFrame = Rect{right - w, r.minY(), w, r.height()};
    layout.textRightEdge = right - (w + 12);
    return layout;
}

OverlayPath stackedCardEdgePath(const Rect& rect) {
    const double w = rect.width() * 0.72;
    const Rect card{rect.midX() - w / 2, rect.minY() - 2, w, w};
    const double d = std::min(rect.minY() - card.minY(), 4.0);
    std::vector<Point> edge;
    for (int k = 0; k <= 4; ++k) {
        const double y = rect.minY() - d * k / 4;
        const double dy = card.minY() - y + 4;
        const double x = 4 - std::sqrt(std::max(0.0, 16 - dy * dy));
        edge.push_back({x, y});
    }
    OverlayPath path;
    path.moveTo({card.minX() + edge[0].x, edge[0].y});
    for (int k = 1; k <= 4; ++k) {
        path.lineTo({card.minX() + edge[k].x, edge[k].y});
    }
    for (int k = 4; k >= 0; --k) {
        path.lineTo({card.maxX() - edge[k].x, edge[k].y});
    }
    path.close();
    return path;
}

SectionHeaderLayout sectionHeaderLayout(const std::string& title, const Rect& rect, double scale) {
    const double left = rect.minX() + 50;
    const double right = rect.maxX() - 8;
    const double w = std::min(roundedTextWidth(title, ListRowFonts::sectionCaption()),
                              std::max(0.0, right - left));
    SectionHeaderLayout layout;
    layout.titleFrame = {left, rect.minY(), w, rect.height()};
    layout.ruleStartX = std::min(layout.titleFrame.maxX() + 10, right);
    layout.ruleY = std::floor(scale * rect.midY()) / scale;
    layout.ruleLength = std::max(0.0, right - layout.ruleStartX);
    layout.ruleThickness = 1 / scale;
    return layout;
}

std::string fittedDetailText(const std::string& text, const Font& font, double width) {
    static const std::string separator = " · ";
    std::vector<std::string> parts = splitDetail(text, separator);
    if (parts.size() <= 1) {
        return text;
    }
    auto fits = [&](const std::string& candidate) {
        return roundedTextWidth(candidate, font) <= width;
    };
    std::size_t count = parts.size();
    while (true) {
        std::string whole = joinParts(parts, count, separator);
        if (fits(whole)) {
            return whole;
        }
        std::string shortened = joinParts(parts, count - 1, separator) + separator +
                                graphemePrefix(parts[count - 1], 4) + "…";
        if (fits(shortened)) {
            return shortened;
        }
        --count;
        if (count == 1) {
            // The drawing's own truncation shortens a single part.
            return parts[0];
        }
    }
}

RowTextLayout rowTextLayout(const RowTextLayoutInput& input) {
    const OverlayRowGeometry row =
        listRowGeometry(input.rowFrame, input.indent, input.trailingWidth, false);
    const TrailingLabelLayout trailing =
        trailingLabelLayout(row, input.countText, input.reservesDisclosure);
    RowTextLayout layout;
    layout.textLeft = row.textFrame.minX();
    layout.textRight = trailing.textRightEdge;
    layout.usableWidth = std::max(0.0, layout.textRight - layout.textLeft);
    const double n = input.stateCount;
    const double w = n > 0 ? 16 * n + 4 * (n - 1) : 0;
    const double gap = 8;
    const Rect& r = input.rowFrame;
    layout.isTwoLine = input.isComfortable && r.height() > 44 && !input.contextIsEmpty;
    if (layout.isTwoLine) {
        const double contextWidth =
            std::min(std::max(0.0, layout.usableWidth - w - gap), input.contextWidth);
        layout.titleShare = layout.usableWidth;
        if (input.stateCount > 0) {
            layout.stripFrame = Rect{layout.textLeft + contextWidth + 8, r.midY() + 1, w, 18};
        }
        return layout;
    }
    const double rest = layout.usableWidth - w - gap;
    // The context keeps room for a few letters and the ellipsis; a long
    // title is cut sooner instead. Without that much room it is left out
    // whole: a lone ellipsis, or a name shown on one row and not the next,
    // says nothing.
    const double wanted = input.contextIsEmpty
                              ? 0
                              : std::min({input.contextWidth, input.contextColumnWidth,
                                          RowTextLayout::minimumContextWidth});
    const bool contextFits = wanted > 0 && rest - wanted - 12 >= 0;
    if (!input.keepsContextWhole && rest >= 0) {
        layout.titleShare = std::min(contextFits ? rest - wanted - 12 : rest, input.titleWidth);
    }
    const double room = rest - layout.titleShare - 12;
    if (contextFits && rest >= 0 && room >= 0) {
        const double c = std::min({room, input.contextWidth, input.contextColumnWidth});
        if (c >= wanted) {
            layout.contextWidth = c;
        }
    }
    if (input.stateCount > 0) {
        const double stripRight =
            layout.contextWidth > 0 ? layout.textRight - layout.contextWidth - 8 : layout.textRight;
        layout.stripFrame = Rect{stripRight - w, r.minY(), w, r.height()};
    }
    return layout;
}

}  // namespace vorsett
