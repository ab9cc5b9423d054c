#pragma once

#include <optional>
#include <string>
#include <vector>

#include "overlay/views/SwitcherContentViewModel.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

namespace vorsett {

// The status pill under the preview: how old the shown image is, or the
// state the controller chose for the preview.
struct PreviewStatusPresentation {
    std::string text;
    std::string symbolName;
    std::optional<std::string> fallbackSymbolName;
    Rect pillFrame;
    Rect glyphFrame;
    Rect textFrame;

    friend bool operator==(const PreviewStatusPresentation&,
                           const PreviewStatusPresentation&) = default;
};

// The font of the pill's text, in which it is measured and drawn.
inline constexpr Font previewFooterFont() {
    return Font::system(12.5);
}

// The pill of `model` in the preview frame; none without the preview column,
// without a highlighted window, or (for the age pill) without an image and
// its age.
std::optional<PreviewStatusPresentation> makePreviewFooter(const SwitcherContentViewModel& model,
                                                           const Rect& previewFrame);

// Every symbol the pill can show, fallbacks included.
std::vector<std::string> previewFooterSymbolNames();

// The area to redraw after `next` replaced `previous` (absent before the
// first model): the preview frame grown by 8 pt when anything the preview
// shows changed, else nothing.
std::optional<Rect> previewInvalidationRect(const SwitcherContentViewModel* previous,
                                            const SwitcherContentViewModel& next,
                                            const Rect& previewRect);

// The largest rectangle of the size's proportions centred in `rect`; `rect`
// itself for a size without area.
Rect aspectFitRect(Size size, const Rect& rect);

// The part of the preview region that shows the image: 20 pt below its top
// and 34 pt above its bottom.
Rect previewContentRect(const Rect& previewRegion);

// Where the preview image goes; the zero rectangle when none is shown.
Rect previewImageFrame(const SwitcherContentViewModel& model);

// The icon whose colour tints the header's ghost: the highlighted window's
// application icon, when the header offers to open the window's children.
std::optional<IconHandle> headerGhostIcon(const SwitcherContentViewModel& model);

}  // namespace vorsett
