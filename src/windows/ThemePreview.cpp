#include "windows/ThemePreview.h"

namespace vorsett {

std::vector<ThemePreviewShape> themePreviewShapes(const OverlayThemeTokens& tokens,
                                                  const SystemColors& system, bool selected,
                                                  bool showsPreview, bool comfortable) {
    const double pitch = comfortable ? 14 : 11;
    const int rows = comfortable ? 5 : 6;
    const double lineHeight = comfortable ? 3 : 4;
    const double lineOffset = comfortable ? 1 : 3;
    const double selectionHeight = comfortable ? 13 : 10;
    const Rect panel = showsPreview ? Rect(14, 14, 136, 76) : Rect(38, 14, 88, 76);
    const double listWidth = showsPreview ? 68 : 88;
    const bool filledSelection =
        tokens.targetMark == OverlayThemeTokens::TargetMark::filledSelection;

    std::vector<ThemePreviewShape> shapes;
    shapes.push_back({Rect(4, 4, 156, 96), 8, system.windowBackground, std::nullopt});
    shapes.push_back({Rect(1.5, 1.5, 161, 101), 11,
                      selected ? system.controlAccent : system.separator, selected ? 3.0 : 1.0});
    shapes.push_back({panel, 8, tokens.wash, std::nullopt});
    if (showsPreview) {
        shapes.push_back({Rect(82, 24, 68, 66), 0, tokens.sheet, std::nullopt});
    }
    shapes.push_back(
        {Rect(panel.minX(), 14, panel.width(), 10), 5, tokens.controlFill, std::nullopt});
    // A tab-style mark runs into the preview area beside the list.
    const double selectionWidth = showsPreview && !filledSelection ? listWidth - 4 : listWidth - 8;
    shapes.push_back({Rect(panel.minX() + 4, pitch + 24, selectionWidth, selectionHeight), 3,
                      tokens.selectionFill, std::nullopt});
    for (int row = 0; row < rows; ++row) {
        const double y = pitch * row + 26;
        const Color color =
            row == 1 && filledSelection ? tokens.selectionText : tokens.primaryText.withAlpha(0.18);
        shapes.push_back(
            {Rect(panel.minX() + 10, y + lineOffset, 40, lineHeight), 2, color, std::nullopt});
        if (comfortable) {
            shapes.push_back(
                {Rect(panel.minX() + 10, y + 6, 28, 2), 1, color.withAlpha(0.18), std::nullopt});
        }
    }
    if (showsPreview) {
        if (filledSelection) {
            shapes.push_back({Rect(82, 24, 1, 66), 0, tokens.hairline, std::nullopt});
        }
        shapes.push_back({Rect(92, 40, 48, 32), 3, system.textBackground, std::nullopt});
    }
    return shapes;
}

}  // namespace vorsett
