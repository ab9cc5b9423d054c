#include "overlay/views/ui/SwitcherListPainter.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "overlay/theme/OverlayImageRaster.h"
#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/views/ContentTexts.h"
#include "overlay/views/ListRowGeometry.h"
#include "overlay/views/OverlaySymbolNames.h"
#include "overlay/views/PreviewColumn.h"
#include "overlay/views/ui/ListPaintingSupport.h"
#include "platform/Installed.h"
#include "platform/Log.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

SystemColors systemColorsFor(const OverlayAppearanceEnvironment& environment) {
    if (Installed<SystemAppearance>::isInstalled()) {
        return environment.systemColors(Installed<SystemAppearance>::get());
    }
    return environment.isDark ? StandardSystemAppearance::darkColors()
                              : StandardSystemAppearance::lightColors();
}

Color scaledAlpha(const Color& color, double factor) {
    return color.withAlpha(color.alpha * factor);
}

}  // namespace

SwitcherListPainter::SwitcherListPainter(QPainter& painter, const SwitcherListDrawingInput& input)
    : painter_(painter),
      input_(input),
      tokens_(input.tokens ? *input.tokens
                           : OverlayThemeCache::tokens(OverlayTheme::mist, input.environment)),
      systemColors_(input.systemColors ? *input.systemColors : systemColorsFor(input.environment)) {
    painter_.save();
    painter_.setRenderHint(QPainter::Antialiasing, true);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

SwitcherListPainter::~SwitcherListPainter() {
    painter_.restore();
}

bool SwitcherListPainter::needsToDraw(const Rect& rect) const {
    if (input_.dirtyRegion.isEmpty()) {
        return true;
    }
    return input_.dirtyRegion.intersects(toQt(rect).toAlignedRect());
}

std::optional<Rect> SwitcherListPainter::drawPass() {
    if (input_.model == nullptr) {
        return std::nullopt;
    }
    const SwitcherContentViewModel& model = *input_.model;
    const OverlayLayout layout = model.overlayLayout();
    const Rect list = layout.listFrame();
    const Rect preview = drawingPreviewRect(model, layout);
    drawSheet(layout);
    if (model.targets.empty()) {
        drawEmptyState(emptyStateRect(model, layout));
    } else {
        drawRows(list);
        if (model.showsPreviewColumn && needsToDraw(preview) &&
            model.highlightedWindow() != nullptr) {
            drawPreviewFooter(preview);
        }
    }
    SignpostLog::pointsOfInterest().emitEvent("SelectionRendered");
    return list;
}

// ---- Sheet --------------------------------------------------------------------------

void SwitcherListPainter::drawSheet(const OverlayLayout& layout) {
    if (input_.model == nullptr || input_.model->targets.empty()) {
        return;
    }
    const SwitcherContentViewModel& model = *input_.model;
    const bool contrast = input_.environment.increaseContrast;
    const QColor sheet = toQColor(tokens_.sheet);
    if (!model.showsPreviewColumn) {
        const Rect header = layout.headerFrame();
        const Rect band{0, header.minY(), input_.bounds.width(),
                        input_.bounds.maxY() - header.minY()};
        painter_.fillRect(toQt(band), sheet);
        if (model.theme == OverlayTheme::native) {
            painter_.save();
            painter_.setPen(QPen(toQColor(tokens_.hairline), 1));
            painter_.drawLine(QPointF(0, header.minY() + 0.5),
                              QPointF(input_.bounds.width(), header.minY() + 0.5));
            painter_.restore();
        }
        return;
    }
    const Rect region = layout.sheetRegionFrame();
    const Rect list = layout.listFrame();
    const std::int64_t index = model.highlightedIndex();
    const bool validIndex = index >= 0 && index < static_cast<std::int64_t>(model.targets.size());
    if (tokens_.targetMark == OverlayThemeTokens::TargetMark::tab && validIndex) {
        const OverlayRowGeometry row =
            sheetRowGeometry(model.theme, model.rowFrame(index, list), contrast);
        painter_.fillPath(toQtPath(joinedSelectionPath(row, region, list)), sheet);
        if (contrast) {
            painter_.save();
            painter_.setClipRect(
                toQt(Rect{list.maxX(), list.minY(), region.minX() - list.maxX(), list.height()}),
                Qt::IntersectClip);
            painter_.strokePath(toQtPath(rowSelectionPath(row, 10)),
                                QPen(toQColor(tokens_.outline), 1));
            painter_.restore();
        }
    } else {
        painter_.fillRect(toQt(region), sheet);
    }
    if (auto divider = sheetDivider(model, layout, tokens_, contrast)) {
        painter_.save();
        painter_.setPen(QPen(toQColor(tokens_.outline), 1, Qt::SolidLine, Qt::FlatCap));
        for (const auto& [top, bottom] : divider->runs) {
            painter_.drawLine(QPointF(divider->x, top), QPointF(divider->x, bottom));
        }
        painter_.restore();
    }
}

// ---- Empty state and preview footer --------------------------------------------------

void SwitcherListPainter::drawEmptyState(const Rect& rect) {
    if (input_.model == nullptr || !needsToDraw(rect)) {
        return;
    }
    const EmptyStateTexts texts = emptyStateTexts(*input_.model);
    const EmptyStateFrames frames = emptyStateFrames(rect);
    drawTextLine(painter_, texts.title, toQFont(overlayTitleFont()), tokens_.primaryText,
                 frames.title, Qt::AlignHCenter);
    drawTextLine(painter_, texts.message, toQFont(overlayBodyFont()), tokens_.secondaryText,
                 frames.message, Qt::AlignHCenter);
}

void SwitcherListPainter::drawPreviewFooter(const Rect& previewFrame) {
    if (input_.model == nullptr) {
        return;
    }
    const auto pill = makePreviewFooter(*input_.model, previewFrame);
    if (!pill) {
        return;
    }
    painter_.fillPath(roundedRectPath(pill->pillFrame, 12), toQColor(tokens_.chipFill));
    const QFont font = toQFont(previewFooterFont());
    const double h = lineHeight(font);
    drawTextLine(painter_, pill->text, font, tokens_.secondaryText,
                 Rect{pill->textFrame.minX(), pill->textFrame.midY() - h / 2,
                      pill->textFrame.width(), h + 2},
                 Qt::AlignLeft);
}

// ---- Rows pass ----------------------------------------------------------------------

void SwitcherListPainter::drawRows(const Rect& listFrame) {
    if (input_.model == nullptr || input_.model->targets.empty() || !needsToDraw(listFrame)) {
        return;
    }
    const SwitcherContentViewModel& model = *input_.model;
    painter_.save();
    painter_.setClipRect(toQt(listFrame), Qt::IntersectClip);
    const VisibleListItems items = model.visibleRows(std::nullopt, listFrame);
    drawScopeTreeGuides(listFrame);
    for (const VisibleSectionHeader& header : items.headers) {
        if (needsToDraw(header.rect)) {
            drawSectionHeader(header.section, header.rect);
        }
    }
    for (const VisibleRow& row : items.rows) {
        if (!needsToDraw(row.rect)) {
            continue;
        }
        drawRow(listRowContent(model, row.index), row.rect);
        drawRowBadge(model.targets[static_cast<std::size_t>(row.index)], row.rect);
    }
    painter_.restore();
}

void SwitcherListPainter::drawScopeTreeGuides(const Rect& listFrame) {
    if (input_.model == nullptr || !input_.model->showsGroupedScopeTree) {
        return;
    }
    const auto lifted = liftedRowFrame(*input_.model, listFrame, tokens_);
    for (const Rect& guide :
         scopeTreeGuideRects(*input_.model, listFrame, lifted, input_.backingScale)) {
        if (needsToDraw(guide)) {
            painter_.fillRect(toQt(guide), toQColor(tokens_.hairline));
        }
    }
}

void SwitcherListPainter::drawSectionHeader(const SwitchTargetSection& section, const Rect& rect) {
    const std::string title = sectionLabel(section);
    if (section.kind.isWindowTabs()) {
        if (auto symbol =
                OverlaySymbolImages::image(std::string(OverlaySymbolNames::windowTabsHeader),
                                           tokens_.tertiaryText, 12, FontWeight::medium)) {
            drawImageFitted(painter_, *symbol, Rect{rect.minX() + 8, rect.midY() - 6, 12, 12});
        }
        const QFont font = toQFont(ListRowFonts::body());
        const double h = lineHeight(font);
        drawTextLine(
            painter_, title, font, tokens_.tertiaryText,
            Rect{rect.minX() + 26, rect.midY() - h / 2, std::max(0.0, rect.width() - 34), h + 2},
            Qt::AlignLeft);
        return;
    }
    const SectionHeaderLayout layout = sectionHeaderLayout(title, rect, input_.backingScale);
    if (layout.ruleLength > 0) {
        painter_.save();
        painter_.setPen(
            QPen(toQColor(tokens_.hairline), layout.ruleThickness, Qt::SolidLine, Qt::FlatCap));
        const double y = layout.ruleY + layout.ruleThickness / 2;
        painter_.drawLine(QPointF(layout.ruleStartX, y),
                          QPointF(layout.ruleStartX + layout.ruleLength, y));
        painter_.restore();
    }
    const QFont font = toQFont(ListRowFonts::sectionCaption());
    const double h = lineHeight(font);
    drawTextLine(painter_, title, font, tokens_.tertiaryText,
                 Rect{layout.titleFrame.minX(), layout.titleFrame.midY() - h / 2,
                      layout.titleFrame.width(), h + 2},
                 Qt::AlignLeft);
}

// ---- Identity badges ------------------------------------------------------------------

void SwitcherListPainter::drawRowBadge(const SwitchTarget& target, const Rect& rowFrame) {
    const WindowModel* row = targetWindow(target);
    if (row == nullptr) {
        return;
    }
    const WindowModel& window = *row;
    const SwitcherContentViewModel& model = *input_.model;
    const SwitchTarget* highlighted = model.highlightedTarget();
    const bool isHighlighted =
        highlighted != nullptr && targetIdentity(*highlighted) == targetIdentity(target);
    const IdentityBadgeGeometry badge =
        identityBadgeGeometry(rowFrame, isHighlighted, model.showsGroupedScopeTree ? 14 : 0);
    const double alpha = isDimmedState(window.state, input_.environment.increaseContrast) ? 0.5 : 1;
    if (window.profile && window.profile->symbolName) {
        drawProfileBadge(badge.iconSquare, *window.profile->symbolName, alpha);
    } else if (window.workspaceIcon) {
        drawWorkspaceBadgePlate(badge.iconSquare, alpha);
    }
}

void SwitcherListPainter::drawProfileBadge(const Rect& iconSquare, const std::string& symbolName,
                                           double alpha) {
    const IdentityBadgeGeometry badge = identityBadgeGeometry(iconSquare);
    const double b = badge.side;
    auto image =
        OverlaySymbolImages::image(symbolName, systemColors_.label, b * 0.62, FontWeight::semibold);
    if (!image) {
        return;
    }
    QPainterPath circle;
    circle.addEllipse(toQt(badge.badge));
    painter_.fillPath(circle, toQColor(scaledAlpha(systemColors_.windowBackground, alpha)));
    QPainterPath rim;
    rim.addEllipse(toQt(badge.badge.insetBy(0.25, 0.25)));
    painter_.strokePath(rim, QPen(toQColor(scaledAlpha(systemColors_.separator, alpha)), 1));
    drawImageFitted(painter_, *image, badge.badge.insetBy(b * 0.14, b * 0.14), alpha);
}

void SwitcherListPainter::drawWorkspaceBadgePlate(const Rect& iconSquare, double alpha) {
    const IdentityBadgeGeometry badge = identityBadgeGeometry(iconSquare);
    const double radius = badge.side * 0.22;
    painter_.fillPath(roundedRectPath(badge.badge, radius),
                      toQColor(scaledAlpha(systemColors_.windowBackground, alpha)));
    painter_.strokePath(roundedRectPath(badge.badge.insetBy(0.25, 0.25), radius),
                        QPen(toQColor(scaledAlpha(systemColors_.separator, alpha)), 1));
}

// ---- Status chips -----------------------------------------------------------------------

void SwitcherListPainter::drawStatusChips(QPainter& painter,
                                          const std::vector<WindowStatusPresentation>& chips,
                                          const Color& tint, const Rect& rect) {
    const std::vector<Rect> squares = statusChipSquares(chips.size(), rect);
    for (std::size_t i = 0; i < chips.size(); ++i) {
        auto image =
            OverlaySymbolImages::image(chips[i].symbolName(), tint, 12, FontWeight::regular);
        if (image) {
            drawImageFitted(painter, *image, squares[i]);
        }
    }
}

}  // namespace vorsett
