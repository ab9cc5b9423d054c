#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/views/OverlayChromeLayout.h"
#include "overlay/views/ui/OverlayChromeView.h"
#include "overlay/views/ui/OverlayChromeViewSupport.h"

namespace vorsett {

using namespace chrome_support;

void OverlayChromeView::layoutChrome() {
    if (!overlayLayout_ || !model_) {
        return;
    }
    ChromeBarInput input;
    input.layout = *overlayLayout_;
    input.chromeWidth = width();
    input.isSearching = model_->isSearching;
    input.secureInputEnabled = model_->secureInputEnabled;
    input.showsScopeIcon = !searchSymbol_->isHidden();
    input.scopeTitleWidth =
        textMeasurer().measuredTextWidth(scopeTitleText_.toStdString(), scopeTitleFont);
    input.hasScopeCounts = !scopeCounts_->text().isEmpty();
    input.scopeCountsWidth = measured(scopeCounts_, scopeCountsFont);
    input.searchButtonSidePadding = searchButton_->sidePadding;
    const ChromeBarLayout bar = ChromeBarLayout::make(input, !clearSearchButton_->isHidden());

    setFrame(barHairline_, bar.hairline);
    setFrame(menuButton_, bar.menuButton);
    setFrame(permissionDot_, bar.permissionDot);
    setFrame(backButton_, bar.backButton);
    setFrame(scopeSymbol_, bar.scopeSymbol);
    scopeSymbol_->layoutImageLayer();
    setFrame(searchSurface_, bar.searchSurface);
    setFrame(searchFocusRing_, bar.focusRing);
    setFrame(scopeTokenSurface_, bar.scopeTokenSurface);
    setFrame(searchSymbol_, bar.searchSymbol);
    searchSymbol_->layoutImageLayer();
    setFrame(scopeTitle_, bar.scopeTitle);
    // A long application or group name is cut short rather than clipped
    // mid-letter at the edge of its token.
    scopeTitle_->setText(
        input.scopeTitleWidth + 8 > bar.scopeTitle.width()
            ? QFontMetricsF(scopeTitle_->font())
                  .elidedText(scopeTitleText_, Qt::ElideRight, bar.scopeTitle.width())
            : scopeTitleText_);
    if (bar.secureInputSymbol) {
        setFrame(secureInputSymbol_, *bar.secureInputSymbol);
        secureInputSymbol_->layoutImageLayer();
        setFrame(secureInputTitle_, *bar.secureInputTitle);
        setFrame(secureInputMessage_, *bar.secureInputMessage);
    } else if (bar.searchField) {
        escapeButton_->setVisible(bar.escapeButtonFits && !model_->secureInputEnabled);
        setFrame(escapeButton_, *bar.escapeButton);
        setFrame(clearSearchButton_, *bar.clearSearchButton);
        setFrame(searchField_, *bar.searchField);
    } else if (bar.searchButton) {
        if (searchButton_->maximumTextWidth != bar.searchButtonMaximumTextWidth) {
            searchButton_->maximumTextWidth = bar.searchButtonMaximumTextWidth;
            searchButton_->refreshAppearance();
        }
        setFrame(searchButton_, *bar.searchButton);
        if (bar.scopeCounts) {
            setFrame(scopeCounts_, *bar.scopeCounts);
            if (!bar.scopeCountsFit) {
                scopeCounts_->hide();
            }
        }
    }
    layoutHeader(overlayLayout_->headerFrame());
    updateButtonShadows();
}

std::vector<OverlayChromeView::ButtonShadow> OverlayChromeView::buttonShadows() const {
    std::vector<ButtonShadow> shadows;
    for (OverlayChromeButton* button : {backButton_, searchButton_, menuButton_, clearSearchButton_,
                                        escapeButton_, openButton_, rowsButton_}) {
        std::optional<chrome_button::Shadow> shadow = button->shadow();
        if (!shadow || button->isHidden() || button->width() <= 0 || button->height() <= 0) {
            continue;
        }
        shadow->color = shadow->color.withAlpha(shadow->color.alpha * button->alphaValue());
        shadows.push_back({button->geometry(), button->cornerRadius(), *shadow});
    }
    return shadows;
}

void OverlayChromeView::updateButtonShadows() {
    std::vector<ButtonShadow> shadows = buttonShadows();
    if (shadows == paintedShadows_) {
        return;
    }
    // Only the areas the old and new shadows cover are painted again, so
    // that the list beneath repaints no more than its own changes ask.
    QRegion changed;
    for (const std::vector<ButtonShadow>* list : {&paintedShadows_, &shadows}) {
        for (const ButtonShadow& shadow : *list) {
            changed += shadow.bounds();
        }
    }
    paintedShadows_ = std::move(shadows);
    QWidget::update(changed);
}

QRect OverlayChromeView::ButtonShadow::bounds() const {
    const int reach = static_cast<int>(std::ceil(shadow.radius)) + 1;
    return frame.adjusted(-reach, -reach, reach, reach)
        .translated(static_cast<int>(std::ceil(shadow.offset.width)),
                    static_cast<int>(std::ceil(shadow.offset.height)));
}

void OverlayChromeView::layoutHeader(const Rect& h) {
    if (!header_ || !tokens_) {
        return;
    }
    HeaderFittingInput input;
    input.headerFrame = h;
    input.showsPreview = overlayLayout_->showsPreview;
    input.rowTextLeft = overlayLayout_->rowGeometry().textFrame.minX();
    input.showsBadge = !targetBadge_->isHidden();
    std::vector<OverlayChromeButton*> verbs;
    for (OverlayChromeButton* button : {openButton_, rowsButton_}) {
        if (!button->isHidden()) {
            verbs.push_back(button);
            input.verbs.push_back(
                headerVerbWidths(button->measuredWidth(button->attributedTitle(false, false)),
                                 button->symbolName && !button->labelTitle.empty(),
                                 button->measuredWidth(button->attributedTitle(true, true))));
        }
    }
    const std::size_t k = std::min(chips_.size(), header_->stateChips.size());
    for (std::size_t j = 0; j < k; ++j) {
        input.chipWidths.push_back(measured(chips_[j]->label(), OverlayHeaderLayout::chipFont()) +
                                   40);
    }
    input.foldedWidth =
        foldedChip_->foldedWidth(std::max<std::int64_t>(static_cast<std::int64_t>(k) - 1, 0));
    input.titleWidth = textMeasurer().measuredTextWidth(titleText_, targetTitleFont);
    input.subtitleWidth =
        textMeasurer().measuredTextWidth(subtitleText_, OverlayHeaderLayout::subtitleFont());
    const QFontMetricsF chipMetrics(QtTextMeasurer::qFont(OverlayHeaderLayout::chipFont()));
    input.chipLabelTopInset = (19 - chipMetrics.ascent() - chipMetrics.descent()) / 2;
    headerLayout_ = fitHeader(input);
    const OverlayHeaderLayout& layout = *headerLayout_;

    setFrame(targetIcon_, layout.iconFrame);
    targetIcon_->layoutImageLayer();
    const Rect icon = layout.iconFrame;
    const double g = 0.72 * icon.width();
    const Rect ghost{icon.midX() - g / 2, icon.minY() - 2, g, g};
    setFrame(targetGhost_, ghost);
    setFrame(targetBadge_, layout.identityBadgeFrame.value_or(Rect{}));
    const WindowModel* window = model_->highlightedWindow();
    const bool workspaceBadge = window != nullptr && window->workspaceIcon != nullptr;
    const double badgeWidth = targetBadge_->width();
    targetBadge_->setCornerRadius(badgeWidth * (workspaceBadge ? 0.22 : 0.5));
    // Through a faded icon only the strip of the ghost above it shows.
    targetGhost_->setMask(iconOpacity_ < 1
                              ? std::optional<Rect>(Rect{0, 0, g, icon.minY() - ghost.minY()})
                              : std::nullopt);
    if (!workspaceBadge && window != nullptr && window->profile && window->profile->symbolName) {
        showImage(targetBadgeSymbol_,
                  OverlaySymbolImages::image(*window->profile->symbolName, tokens_->primaryText,
                                             0.62 * badgeWidth, FontWeight::semibold),
                  false);
    }
    const double inset = workspaceBadge ? 0 : 0.14 * badgeWidth;
    setFrame(targetBadgeSymbol_, Rect{inset, inset, std::max(badgeWidth - 2 * inset, 0.0),
                                      std::max(badgeWidth - 2 * inset, 0.0)});
    targetBadgeSymbol_->layoutImageLayer();

    setFrame(targetTitle_, layout.titleFrame);
    setFrame(targetSubtitle_, layout.subtitleFrame);
    // A text longer than its room ends in an ellipsis, so it never looks
    // whole when it is not; the tooltip and the spoken label keep it whole.
    const auto fitted = [](const QLabel* label, const std::string& text, double measured,
                           double width) {
        const QString whole = qs(text);
        return measured <= width
                   ? whole
                   : QFontMetricsF(label->font()).elidedText(whole, Qt::ElideRight, width);
    };
    targetTitle_->setText(
        fitted(targetTitle_, titleText_, input.titleWidth, layout.titleFrame.width()));
    targetSubtitle_->setText(
        fitted(targetSubtitle_, subtitleText_, input.subtitleWidth, layout.subtitleFrame.width()));
    const bool subtitleHidden = layout.subtitleFrame.width() == 0;
    if (subtitleHidden) {
        targetSubtitle_->hide();
    }
    targetTitle_->setToolTip(qs(titleText_));
    targetSubtitle_->setToolTip(qs(subtitleText_));
    targetSubtitle_->setAccessibleName(qs(subtitleText_));

    for (std::size_t i = 0; i < verbs.size(); ++i) {
        if (verbs[i]->keyOnly != layout.verbsAreCompact) {
            verbs[i]->keyOnly = layout.verbsAreCompact;
            verbs[i]->refreshAppearance();
        }
        setFrame(verbs[i], layout.verbFrames[i]);
    }

    const ChromeHeaderSpeech speech = chromeHeaderSpeech(
        titleText_, subtitleText_, subtitleHidden, header_->stateChips, layout.statesAreOmitted);
    setAccessibleName(qs(speech.headerLabel));
    targetIcon_->setToolTip(qs(speech.headerLabel));
    targetTitle_->setAccessibleName(qs(speech.titleLabel));

    for (std::size_t j = 0; j < k; ++j) {
        OverlayHeaderChip* chip = chips_[j];
        if (j >= layout.chipFrames.size()) {
            chip->hide();
            continue;
        }
        chip->isSymbolOnly = layout.chipsAreCompact;
        chip->label()->setVisible(!layout.chipsAreCompact);
        chip->labelTopInset = layout.chipLabelTopInset;
        setFrame(chip, layout.chipFrames[j]);
        chip->layoutChip();
    }
    if (layout.foldedChipCount >= 1) {
        foldedChip_->labelTopInset = layout.chipLabelTopInset;
        setFrame(foldedChip_, *layout.foldedChipFrame);
        const std::vector<WindowStatusPresentation> rest(header_->stateChips.begin() + 1,
                                                         header_->stateChips.end());
        foldedChip_->configureFolded(rest, *tokens_, increaseContrast());
        foldedChip_->show();
        foldedChip_->raise();
    } else {
        foldedChip_->clear();
    }
}

}  // namespace vorsett
