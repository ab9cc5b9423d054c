#include "overlay/theme/MistOverlayMiniature.h"

#include <algorithm>

namespace vorsett {

namespace {

struct MiniatureRow {
    Color icon;
    double titleWidth;
};

const MiniatureRow rows[] = {
    {Color::rgb8(28, 140, 245), 54}, {Color::rgb8(28, 140, 245), 46},
    {Color::rgb8(46, 163, 107), 38}, {Color::rgb8(31, 39, 51), 50},
    {Color::rgb8(233, 80, 122), 42}, {Color::rgb8(142, 108, 201), 34},
};

constexpr int selectedRow = 1;

}  // namespace

MistOverlayMiniature MistOverlayMiniature::drawing(const OverlayThemeTokens& tokens,
                                                   Size viewSize) {
    const Color& text = tokens.primaryText;
    const bool isDark = std::max({text.red, text.green, text.blue}) > 0.5;

    MistOverlayMiniature m;
    m.shadowColor = isDark ? Color::black() : Color::rgb8(27, 106, 216);
    m.shadowOpacity = isDark ? 0.5 : 0.25;
    m.panel = Rect{0.5, 0.5, viewSize.width - 1, viewSize.height - 1};
    m.outlineColor = Color::white(isDark ? 0.12 : 0.8);

    auto fill = [&](Rect rect, double radius, Color color) {
        m.fills.push_back(Fill{rect, radius, color, Fill::Shape::roundedRect, false});
    };

    fill(m.panel, m.panelRadius, tokens.wash);
    // The search bar.
    fill(Rect{10, 8, 10, 10}, 2, text.withAlpha(0.75));
    fill(Rect{26, 11, 44, 5}, 2.5, text);
    fill(Rect{183, 6, 40, 14}, 5, tokens.controlFill);
    fill(Rect{229, 6, 14, 14}, 7, tokens.controlFill);
    fill(Rect{0, 26, viewSize.width, 1}, 0, tokens.hairline);

    const Color dimmed = tokens.secondaryText.withAlpha(0.5);
    for (int i = 0; i < 6; ++i) {
        const bool selected = i == selectedRow;
        const double y = 34 + 20 * i;
        if (selected) {
            fill(Rect{7, y, 117, 19}, 6, tokens.sheet);
            // The strip that joins the selected row to the preview pane.
            fill(Rect{118, y, 6, 19}, 0, tokens.sheet);
        }
        const double side = selected ? 12 : 10;
        fill(Rect{14, y + (19 - side) / 2, side, side}, 3, rows[i].icon);
        fill(Rect{selected ? 32.0 : 30.0, y + 8, rows[i].titleWidth, 4}, 2,
             selected ? text : dimmed);
        fill(Rect{107, y + 8, 9, 4}, 2, selected ? tokens.accentText : dimmed);
    }

    // The preview pane and its header.
    fill(Rect{124, 27, 128, 129}, 0, tokens.sheet);
    fill(Rect{133, 36, 12, 12}, 3, Color::rgb8(28, 140, 245));
    fill(Rect{150, 40, 34, 4}, 2, text);
    fill(Rect{216, 38, 18, 9}, 3, tokens.controlFill);

    // The previewed window with its title strip and buttons.
    fill(m.window, m.windowRadius, isDark ? Color::rgb8(34, 52, 79) : Color::white());
    m.fills.push_back(
        Fill{Rect{133, 56, 110, 9}, 0, tokens.hairline, Fill::Shape::roundedRect, true});
    const Color buttons[] = {Color::rgb8(255, 95, 87), Color::rgb8(254, 188, 46),
                             Color::rgb8(40, 200, 64)};
    for (int i = 0; i < 3; ++i) {
        m.fills.push_back(
            Fill{Rect{137.0 + 5 * i, 59, 3, 3}, 0, buttons[i], Fill::Shape::ellipse, false});
    }
    fill(Rect{168, 73, 40, 4}, 2, dimmed);
    fill(Rect{160, 81, 56, 4}, 2, tokens.hairline);
    fill(Rect{164, 89, 48, 4}, 2, tokens.hairline);
    return m;
}

}  // namespace vorsett
