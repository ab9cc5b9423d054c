#pragma once

#include <functional>
#include <optional>
#include <string>

#include "overlay/theme/OverlayThemeTokens.h"
#include "platform/Color.h"
#include "platform/Geometry.h"

// The decisions behind the look of a chrome button, apart from the widget:
// which texts it shows, in which colours, on which fill, and where its symbol
// goes.
namespace vorsett::chrome_button {

// What the pointer is doing to the button.
struct Interaction {
    bool pointerIsInside = false;
    bool isPressed = false;
};

// The texts a button is configured with.
struct Texts {
    std::string labelTitle;
    std::optional<std::string> hoverTitle;
    std::optional<std::string> keyHint;
    std::optional<std::string> compactKeyHint;
    bool keepsTitleWhenCompact = false;
};

struct TitleParts {
    std::string title;
    // Empty when there is no hint.
    std::string keyHint;

    friend bool operator==(const TitleParts&, const TitleParts&) = default;
};

// The title and key hint before fitting. The compact form shows only the
// (compact) hint, or only the title when the button keeps it; a hover title
// replaces the label while the pointer is inside.
TitleParts titleParts(const Texts& texts, bool compact, bool pointerIsInside);

// The separator between a title and its key hint.
inline constexpr const char* hintSeparator = "  ";

// The longest prefix of `title`, in whole characters, that followed by "…"
// is at most `available` wide; `title` itself when it fits; empty when not
// even "…" fits. `width` measures a text in the title's font.
std::string fittedTitle(const std::string& title, double available,
                        const std::function<double(const std::string&)>& width);

struct TextColors {
    Color title;
    Color hint;

    friend bool operator==(const TextColors&, const TextColors&) = default;
};

// The colours of title and hint; none without tokens. An inline-search
// button at rest is all secondary text.
std::optional<TextColors> textColors(const std::optional<OverlayThemeTokens>& tokens,
                                     Interaction interaction, bool usesInlineSearchStyle,
                                     bool usesHintTextForTitle);

// The fill behind the button; clear for an inline-search button at rest.
Color background(const OverlayThemeTokens& tokens, Interaction interaction,
                 bool usesInlineSearchStyle);

// The soft shadow under a button's rounded shape: black at the tokens'
// control shadow opacity (none for an inline-search button), blurred by 2 pt
// and dropped 1 pt. None when it would not show.
struct Shadow {
    Color color;
    double radius = 2;
    // Downwards, in the flipped view coordinates.
    Size offset{0, 1};

    friend bool operator==(const Shadow&, const Shadow&) = default;
};
std::optional<Shadow> shadow(const std::optional<OverlayThemeTokens>& tokens,
                             bool usesInlineSearchStyle);

// The colour of the symbol; the tertiary colour for a button that asks for
// it while at rest. `fallback` stands in for the tokens' colours when there
// are none.
struct SymbolColors {
    Color label;
    Color tertiaryLabel;
};
Color symbolColor(const std::optional<OverlayThemeTokens>& tokens, Interaction interaction,
                  bool usesInlineSearchStyle, bool usesHintTextForTitle, bool usesTertiarySymbol,
                  const SymbolColors& fallback);

// The width kept in front of the title for a symbol beside it.
double leadingSymbolWidth(bool hasSymbolName, bool titleIsEmpty, bool keyOnly);

// Where the symbol goes: centred at a fixed side; beside a title at
// `sidePadding`; else filling the button less 6 pt on each side.
Rect symbolFrame(const Rect& bounds, std::optional<double> symbolSide, bool hasSymbolName,
                 bool titleIsEmpty, bool keyOnly, double sidePadding);

}  // namespace vorsett::chrome_button
