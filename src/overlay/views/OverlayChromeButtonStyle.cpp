#include "overlay/views/OverlayChromeButtonStyle.h"

#include <algorithm>

#include "platform/Text.h"

namespace vorsett::chrome_button {

namespace {

constexpr const char* ellipsis = "\u2026";

bool isAtRest(Interaction interaction) {
    return !interaction.isPressed && !interaction.pointerIsInside;
}

}  // namespace

TitleParts titleParts(const Texts& texts, bool compact, bool pointerIsInside) {
    TitleParts parts;
    bool titleEmptied = false;
    if (compact && !texts.keepsTitleWhenCompact) {
        parts.keyHint = texts.compactKeyHint ? *texts.compactKeyHint : texts.keyHint.value_or("");
        titleEmptied = true;
    } else if (!compact) {
        parts.keyHint = texts.keyHint.value_or("");
    }
    if (!titleEmptied) {
        parts.title = pointerIsInside && texts.hoverTitle ? *texts.hoverTitle : texts.labelTitle;
    }
    return parts;
}

std::string fittedTitle(const std::string& title, double available,
                        const std::function<double(const std::string&)>& width) {
    if (width(title) <= available) {
        return title;
    }
    // Binary search for the longest prefix that still fits with the ellipsis.
    std::size_t low = 0;
    std::size_t high = graphemeCount(title);
    while (low < high) {
        const std::size_t middle = (low + high + 1) / 2;
        if (width(graphemePrefix(title, middle) + ellipsis) <= available) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    if (width(ellipsis) > available) {
        return {};
    }
    return graphemePrefix(title, low) + ellipsis;
}

std::optional<TextColors> textColors(const std::optional<OverlayThemeTokens>& tokens,
                                     Interaction interaction, bool usesInlineSearchStyle,
                                     bool usesHintTextForTitle) {
    if (!tokens) {
        return std::nullopt;
    }
    if (usesInlineSearchStyle && isAtRest(interaction)) {
        return TextColors{tokens->secondaryText, tokens->secondaryText};
    }
    const OverlayThemeTokens::ControlTextColors& pair =
        interaction.isPressed         ? tokens->controlPressedText
        : interaction.pointerIsInside ? tokens->controlHoverText
                                      : tokens->controlText;
    return TextColors{usesHintTextForTitle ? pair.hint : pair.primary, pair.hint};
}

Color background(const OverlayThemeTokens& tokens, Interaction interaction,
                 bool usesInlineSearchStyle) {
    if (interaction.isPressed) {
        return tokens.controlPressedFill;
    }
    if (interaction.pointerIsInside) {
        return tokens.controlHoverFill;
    }
    return usesInlineSearchStyle ? Color::clear() : tokens.controlFill;
}

Color symbolColor(const std::optional<OverlayThemeTokens>& tokens, Interaction interaction,
                  bool usesInlineSearchStyle, bool usesHintTextForTitle, bool usesTertiarySymbol,
                  const SymbolColors& fallback) {
    if (usesTertiarySymbol && isAtRest(interaction)) {
        return tokens ? tokens->tertiaryText : fallback.tertiaryLabel;
    }
    const auto colors =
        textColors(tokens, interaction, usesInlineSearchStyle, usesHintTextForTitle);
    return colors ? colors->title : fallback.label;
}

double leadingSymbolWidth(bool hasSymbolName, bool titleIsEmpty, bool keyOnly) {
    return hasSymbolName && !titleIsEmpty && !keyOnly ? 22 : 0;
}

std::optional<Shadow> shadow(const std::optional<OverlayThemeTokens>& tokens,
                             bool usesInlineSearchStyle) {
    if (!tokens || usesInlineSearchStyle || !(tokens->controlShadowOpacity > 0)) {
        return std::nullopt;
    }
    return Shadow{Color::black(tokens->controlShadowOpacity)};
}

Rect symbolFrame(const Rect& bounds, std::optional<double> symbolSide, bool hasSymbolName,
                 bool titleIsEmpty, bool keyOnly, double sidePadding) {
    if (symbolSide) {
        const double s = *symbolSide;
        return {bounds.midX() - s / 2, bounds.midY() - s / 2, s, s};
    }
    if (hasSymbolName && !titleIsEmpty && !keyOnly) {
        return {sidePadding, bounds.midY() - 7.5, 15, 15};
    }
    return {bounds.minX() + 6, bounds.minY() + 6, std::max(0.0, bounds.width() - 12),
            std::max(0.0, bounds.height() - 12)};
}

}  // namespace vorsett::chrome_button
