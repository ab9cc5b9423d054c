#include "overlay/views/ui/OverlayChromeView.h"

#include "overlay/views/ui/OverlayChromeViewSupport.h"

#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <cassert>
#include <cmath>
#include <utility>

#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/theme/ui/MistAccessibility.h"
#include "overlay/views/ContentTexts.h"
#include "overlay/views/OverlayChromeLayout.h"
#include "overlay/views/OverlaySymbolNames.h"
#include "overlay/views/ui/ContentLayerViews.h"
#include "overlay/views/ui/SystemAppearanceFollower.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Confinement.h"
#include "platform/Strings.h"
#include "platform/TextMeasurer.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTextMeasurer.h"

namespace vorsett {

void installChromeAccessibility();

using namespace chrome_support;

OverlayChromeView::OverlayChromeView(QWidget* parent) : QWidget(parent) {
    installChromeAccessibility();
    barHairline_ = new OverlayRoundedView(this);
    searchSurface_ = new OverlaySearchSurface(this);
    scopeTokenSurface_ = new OverlayRoundedView(this);
    permissionDot_ = new OverlayRoundedView(this);
    targetGhost_ = new OverlayRoundedView(this);
    targetIcon_ = new OverlayImageLayerView(this);
    targetBadge_ = new OverlayRoundedView(this);
    for (QWidget* decoration : std::initializer_list<QWidget*>{searchSurface_, targetIcon_}) {
        setMistAccessibleKind(decoration, MistAccessibleKind::hidden);
    }
    searchSurface_->setObjectName("overlay.search-surface");
    scopeTokenSurface_->setObjectName("overlay.scope-token");
    targetGhost_->setObjectName("overlay.header-ghost");
    targetIcon_->setObjectName("overlay.header-icon");
    targetBadge_->setObjectName("overlay.header-badge");
    barHairline_->setObjectName("overlay.bar-hairline");
    searchSurface_->searchRequested = [this] {
        // A click on the surface starts a search, or while searching puts
        // the focus back into the field.
        if (!model_ || !model_->isSearching) {
            if (searchDidRequest) {
                searchDidRequest();
            }
        } else {
            focusSearchField();
        }
    };
    targetBadgeSymbol_ = new OverlayImageLayerView(targetBadge_);
    scopeSymbol_ = new OverlayImageLayerView(this);
    searchSymbol_ = new OverlayImageLayerView(this);
    secureInputSymbol_ = new OverlayImageLayerView(this);
    scopeSymbol_->setObjectName("overlay.scope-symbol");
    searchSymbol_->setObjectName("overlay.search-symbol");
    secureInputSymbol_->setObjectName("overlay.secure-input-symbol");
    searchFocusRing_ = new OverlayFocusRing(this);
    searchFocusRing_->setObjectName("overlay.search-focus-ring");
    searchFocusRing_->hide();
    foldedChip_ = new OverlayHeaderChip(this);
    foldedChip_->setObjectName("overlay.header-folded-states");
    foldedChip_->hide();

    scopeTitle_ = makeLabel(this, scopeTitleFont);
    scopeCounts_ = makeLabel(this, scopeCountsFont);
    targetTitle_ = makeLabel(this, targetTitleFont);
    targetSubtitle_ = makeLabel(this, OverlayHeaderLayout::subtitleFont());
    secureInputTitle_ = makeLabel(this, Font::system(12, FontWeight::semibold));
    secureInputMessage_ = makeLabel(this, Font::system(11.5));
    secureInputTitle_->setObjectName("overlay.secure-input-title");
    secureInputMessage_->setObjectName("overlay.secure-input-message");
    for (QLabel* label : {scopeTitle_, scopeCounts_, targetTitle_, targetSubtitle_,
                          secureInputTitle_, secureInputMessage_}) {
        setMistAccessibleKind(label, MistAccessibleKind::staticText);
    }
    // Texts on the search surface let a click through to it.
    for (QWidget* passive : std::initializer_list<QWidget*>{scopeTitle_, secureInputTitle_,
                                                            secureInputMessage_, scopeCounts_}) {
        passive->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    auto makeButton = [this](void (OverlayChromeView::*action)()) {
        auto* button = new OverlayChromeButton(this);
        button->titleFont = Font::system(12.5);
        QObject::connect(button, &QAbstractButton::clicked, this,
                         [this, action] { (this->*action)(); });
        return button;
    };
    backButton_ = makeButton(&OverlayChromeView::goBack);
    searchButton_ = makeButton(&OverlayChromeView::requestSearch);
    menuButton_ = makeButton(&OverlayChromeView::requestMenu);
    escapeButton_ = makeButton(&OverlayChromeView::requestCancel);
    clearSearchButton_ = makeButton(&OverlayChromeView::requestClearSearch);
    openButton_ = makeButton(&OverlayChromeView::requestOpen);
    rowsButton_ = makeButton(&OverlayChromeView::requestRows);
    rowsButton_->setObjectName("overlay.rows");
    rowsButton_->keepsTitleWhenCompact = true;
    openButton_->keepsTitleWhenCompact = true;

    backButton_->symbolName = std::string(OverlaySymbolNames::back);
    menuButton_->cornerRadiusOverride = 15;
    menuButton_->symbolName = std::string(OverlaySymbolNames::menu);
    menuButton_->symbolSide = 16;
    searchButton_->usesInlineSearchStyle = true;
    searchButton_->titleFont = Font::system(14);
    searchButton_->hintFont = Font::system(12.5, FontWeight::medium);
    searchButton_->sidePadding = 10;
    searchButton_->cornerRadiusOverride = 9;
    searchButton_->usesHintTextForTitle = true;
    searchButton_->alignsTitleLeft = true;
    escapeButton_->labelTitle = localizedString("footer_close_shortcut");
    escapeButton_->setToolTip(qs(escapeButton_->labelTitle));
    escapeButton_->setAccessibleName(qs(localizedString("footer_close_tooltip")));
    escapeButton_->titleFont = Font::system(12.5, FontWeight::medium);
    clearSearchButton_->setObjectName("overlay.search-clear");
    clearSearchButton_->symbolName = std::string(OverlaySymbolNames::clearSearch);
    clearSearchButton_->symbolSide = 15;
    clearSearchButton_->usesTertiarySymbol = true;
    clearSearchButton_->usesInlineSearchStyle = true;
    escapeButton_->usesInlineSearchStyle = true;
    clearSearchButton_->setAccessibleName(qs(localizedString("search_clear")));
    clearSearchButton_->setToolTip(qs(localizedString("search_clear")));

    searchField_ = new OverlaySearchField(this);
    searchField_->setFont(QtTextMeasurer::qFont(Font::system(15)));
    searchField_->setFrame(false);
    searchField_->setAttribute(Qt::WA_MacShowFocusRect, false);
    searchField_->setAutoFillBackground(false);
    QPalette fieldPalette = searchField_->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    searchField_->setPalette(fieldPalette);
    searchField_->commandHandler = [this](OverlaySearchField::Command command,
                                          Qt::KeyboardModifiers modifiers) {
        return handleFieldCommand(command, modifiers);
    };
    searchField_->editingDidBegin = [this] { updateSearchFocusRing(); };
    searchField_->editingDidEnd = [this] { searchFocusRing_->hide(); };
    QObject::connect(searchField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (searchDidChange) {
            searchDidChange(text.toStdString());
        }
    });

    // Above everything else, so the dot sits on the menu button.
    permissionDot_->raise();
    for (QWidget* hidden : std::initializer_list<QWidget*>{
             backButton_, escapeButton_, clearSearchButton_, openButton_, rowsButton_, searchField_,
             secureInputTitle_, secureInputMessage_, targetGhost_, targetBadge_, permissionDot_,
             scopeCounts_}) {
        hidden->hide();
    }
    for (OverlayImageLayerView* view :
         {scopeSymbol_, searchSymbol_, secureInputSymbol_, targetIcon_, targetBadgeSymbol_}) {
        view->hide();
    }
}

bool OverlayChromeView::increaseContrast() const {
    if (model_ && model_->appearanceEnvironment) {
        return model_->appearanceEnvironment->increaseContrast;
    }
    return effectiveEnvironment(*this).increaseContrast;
}

void OverlayChromeView::update(const SwitcherContentViewModel& model,
                               const std::optional<TargetHeaderPresentation>& header,
                               const OverlayLayout& layout, std::optional<Color> ghostColor) {
    update(std::make_shared<const SwitcherContentViewModel>(model), header, layout, ghostColor);
}

void OverlayChromeView::update(std::shared_ptr<const SwitcherContentViewModel> shared,
                               const std::optional<TargetHeaderPresentation>& header,
                               const OverlayLayout& layout, std::optional<Color> ghostColor) {
    VORSETT_ASSERT_MAIN_QUEUE();
    assert(shared && "a model to show");
    model_ = std::move(shared);
    const SwitcherContentViewModel& model = *model_;
    header_ = header;
    overlayLayout_ = layout;
    const OverlayAppearanceEnvironment environment =
        model.appearanceEnvironment ? *model.appearanceEnvironment : effectiveEnvironment(*this);
    tokens_ = OverlayThemeCache::tokens(model.theme, environment);
    const OverlayThemeTokens& t = *tokens_;

    for (QWidget* label : std::initializer_list<QWidget*>{scopeTitle_, targetTitle_, searchField_,
                                                          secureInputTitle_}) {
        setTextColor(label, t.primaryText);
    }
    setTextColor(targetSubtitle_, t.secondaryText);
    setTextColor(secureInputMessage_, t.secondaryText);
    setTextColor(scopeCounts_, t.tertiaryText);
    for (OverlayChromeButton* button : {backButton_, searchButton_, menuButton_, clearSearchButton_,
                                        escapeButton_, openButton_, rowsButton_}) {
        button->applyTokens(t);
    }
    applyBar(ChromeBarPresentation::make(model));
    barHairline_->setLayer(t.hairline, 0);
    scopeTokenSurface_->setLayer(t.chipFill, 5);
    searchSurface_->setLayer(t.fieldFocusedFill, environment.increaseContrast ? 1 : 0, t.outline);
    searchField_->applyTokens(t);
    searchFocusRing_->color = t.fieldFocusRing;
    searchFocusRing_->QWidget::update();
    applyHeader(header, environment.increaseContrast, ghostColor);
    layoutChrome();
}

void OverlayChromeView::applyBar(const ChromeBarPresentation& bar) {
    const OverlayThemeTokens& t = *tokens_;
    scopeTitle_->setVisible(bar.scopeTitleVisible);
    scopeTokenSurface_->setVisible(bar.scopeTitleVisible);
    secureInputTitle_->setVisible(bar.secureInputVisible);
    secureInputMessage_->setVisible(bar.secureInputVisible);
    showImage(secureInputSymbol_,
              bar.secureInputVisible
                  ? OverlaySymbolImages::image(std::string(OverlaySymbolNames::secureInput),
                                               t.secondaryText)
                  : nullptr,
              false);
    secureInputTitle_->setText(qs(bar.secureInputTitle));
    secureInputTitle_->setToolTip(qs(bar.secureInputTitle));
    secureInputTitle_->setAccessibleName(qs(bar.secureInputTitle));
    secureInputMessage_->setText(qs(bar.secureInputMessage));
    secureInputMessage_->setToolTip(qs(bar.secureInputMessage));
    secureInputMessage_->setAccessibleName(qs(bar.secureInputMessage));
    // Focus cannot reach the field while Secure Input is on, so the notice is
    // announced once when it appears.
    if (bar.secureInputVisible && !secureNoticeShown_) {
        announceForAccessibility(bar.secureInputTitle + ", " + bar.secureInputMessage);
    }
    secureNoticeShown_ = bar.secureInputVisible;

    scopeTitleText_ = qs(bar.scopeTitle);
    scopeTitle_->setText(scopeTitleText_);
    scopeTitle_->setToolTip(qs(bar.scopeTitle));
    scopeTitle_->setAccessibleName(qs(bar.scopeTitle));
    backButton_->setVisible(bar.backVisible);
    backButton_->setAccessibleName(qs(bar.backAccessibilityLabel));
    showImage(scopeSymbol_,
              bar.scopeSymbolName
                  ? OverlaySymbolImages::image(*bar.scopeSymbolName, t.secondaryText)
                  : nullptr,
              false);
    std::shared_ptr<const Image> scopeIcon;
    if (bar.scopeIconVisible && model_->scopeApplicationIcon && iconImages) {
        scopeIcon = iconImages(*model_->scopeApplicationIcon);
    }
    showImage(searchSymbol_, scopeIcon, true);
    scopeCounts_->setText(qs(bar.scopeCounts));
    scopeCounts_->setVisible(bar.scopeCountsVisible);
    scopeCounts_->setAccessibleName(qs(bar.scopeCounts));

    searchButton_->labelTitle = bar.searchButtonLabelTitle;
    searchButton_->keyHint = bar.searchButtonKeyHint;
    searchButton_->compactKeyHint.reset();
    searchButton_->keyOnly = false;
    searchButton_->setAccessibleName(qs(bar.searchButtonAccessibilityLabel));
    searchButton_->setToolTip(qs(bar.searchButtonAccessibilityLabel));
    searchButton_->refreshAppearance();
    searchButton_->setVisible(bar.searchButtonVisible);
    searchField_->setVisible(bar.searchFieldVisible);
    escapeButton_->setVisible(bar.escapeVisible);
    clearSearchButton_->setVisible(bar.clearVisible);
    // Writing an equal text would move the insertion point and end a
    // composition.
    const QString query = qs(model_->searchQuery);
    if (searchField_->text() != query) {
        searchField_->setText(query);
    }
    searchField_->setPlaceholderText(qs(bar.placeholder));
    searchField_->setAccessibleName(qs(bar.searchFieldAccessibilityLabel));
    updateSearchFocusRing();

    menuButton_->setAccessibleName(qs(bar.menuAccessibilityLabel));
    menuButton_->setToolTip(qs(bar.menuAccessibilityLabel));
    permissionDot_->setLayer(Color::rgb8(255, 149, 0), 3);
    permissionDot_->setVisible(bar.permissionDotVisible);
}

void OverlayChromeView::clearHeaderSpeech() {
    setAccessibleName(QString());
    targetIcon_->setToolTip(QString());
    for (QLabel* label : {targetTitle_, targetSubtitle_}) {
        label->setToolTip(QString());
        label->setAccessibleName(QString());
    }
}

void OverlayChromeView::applyHeader(const std::optional<TargetHeaderPresentation>& header,
                                    bool increaseContrast, std::optional<Color> ghostColor) {
    const OverlayThemeTokens& t = *tokens_;
    const ChromeHeaderPresentation content =
        ChromeHeaderPresentation::make(header, *model_, increaseContrast, ghostColor.has_value());
    targetIcon_->setVisible(content.visible);
    targetTitle_->setVisible(content.visible);
    targetSubtitle_->setVisible(content.visible);
    targetTitle_->setText(qs(content.title));
    targetSubtitle_->setText(qs(content.subtitle));
    titleText_ = content.title;
    subtitleText_ = content.subtitle;
    headerLayout_.reset();
    foldedChip_->clear();
    clearHeaderSpeech();

    iconOpacity_ = content.iconOpacity;
    std::shared_ptr<const Image> icon;
    if (content.icon && iconImages) {
        icon = iconImages(*content.icon);
    }
    if (icon) {
        showImage(targetIcon_, icon, true);
    } else {
        // Without an icon of its own the target shows the placeholder its
        // row shows.
        showImage(
            targetIcon_,
            OverlaySymbolImages::image(std::string(OverlaySymbolNames::applicationPlaceholder),
                                       t.secondaryText, 22, FontWeight::regular),
            false);
    }
    targetIcon_->setVisible(content.visible && targetIcon_->sourceImage != nullptr);
    setOpacity(targetIcon_, iconOpacity_);

    targetGhost_->setVisible(content.ghostVisible);
    targetGhost_->setLayer(
        ghostColor ? std::optional<Color>(withAlphaTimes(*ghostColor, iconOpacity_)) : std::nullopt,
        4);

    std::shared_ptr<const Image> badge;
    const WindowModel* window = model_->highlightedWindow();
    if (window != nullptr) {
        if (window->workspaceIcon) {
            badge = window->workspaceIcon;
        } else if (window->profile && window->profile->symbolName) {
            badge = OverlaySymbolImages::image(*window->profile->symbolName, t.primaryText, 8.0,
                                               FontWeight::semibold);
        }
    }
    targetBadge_->setVisible(content.visible && badge != nullptr);
    const Color badgeFill = t.sheet.alpha > 0 ? t.sheet : t.wash;
    targetBadge_->setLayer(withAlphaTimes(badgeFill, iconOpacity_), targetBadge_->cornerRadius(),
                           0.5, withAlphaTimes(t.hairline, iconOpacity_));
    showImage(targetBadgeSymbol_, badge, false);
    setOpacity(targetBadgeSymbol_, iconOpacity_);

    auto configureVerb = [](OverlayChromeButton* button, const ChromeVerbPresentation& verb) {
        button->labelTitle = verb.labelTitle;
        button->keyHint = verb.keyHint;
        button->compactKeyHint = verb.compactKeyHint;
        button->keyOnly = false;
        button->setAccessibleName(qs(verb.accessibilityLabel));
        button->refreshAppearance();
        button->setToolTip(qs(verb.toolTip));
        button->setVisible(verb.visible);
    };
    configureVerb(openButton_, content.open);
    if (content.rows.visible || !content.rows.labelTitle.empty()) {
        configureVerb(rowsButton_, content.rows);
    }
    rowsButton_->setVisible(content.rows.visible);

    // Chip views are kept and reused; the ones not needed are hidden.
    while (chips_.size() < content.chips.size()) {
        auto* chip = new OverlayHeaderChip(this);
        chip->show();
        chip->raise();
        chips_.push_back(chip);
    }
    for (std::size_t j = 0; j < chips_.size(); ++j) {
        if (j >= content.chips.size()) {
            chips_[j]->hide();
            continue;
        }
        chips_[j]->configure(content.chips[j].localizationKey, t, increaseContrast);
        chips_[j]->show();
    }
}

void OverlayChromeView::resizeEvent(QResizeEvent*) {
    layoutChrome();
}

void OverlayChromeView::paintEvent(QPaintEvent*) {
    if (paintedShadows_.empty()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ButtonShadow& shadow : paintedShadows_) {
        paintSoftShadow(painter, fromQt(QRectF(shadow.frame)), shadow.cornerRadius,
                        shadow.shadow.color, shadow.shadow.radius, shadow.shadow.offset);
    }
}

void OverlayChromeView::refreshHeaderAndSearchState() {
    VORSETT_ASSERT_MAIN_QUEUE();
    searchSharedFocusElements_.clear();
    searchField_->clear();
    searchFocusRing_->hide();
    model_.reset();
    secureInputTitle_->hide();
    secureInputMessage_->hide();
    secureNoticeShown_ = false;
    setFrame(secureInputSymbol_, Rect{});
    showImage(secureInputSymbol_, nullptr, false);
    header_.reset();
    headerLayout_.reset();
    showImage(targetIcon_, nullptr, true);
    setFrame(targetIcon_, Rect{});
    targetIcon_->hide();
    targetGhost_->hide();
    targetBadge_->hide();
    setFrame(targetBadgeSymbol_, Rect{});
    showImage(targetBadgeSymbol_, nullptr, false);
    foldedChip_->clear();
    clearHeaderSpeech();
}

void OverlayChromeView::clearSearchField() {
    VORSETT_ASSERT_MAIN_QUEUE();
    searchSharedFocusElements_.clear();
    searchField_->clear();
    searchFocusRing_->hide();
}

}  // namespace vorsett
