#pragma once

class QWidget;

namespace vorsett {

// Gives `view` what every layer view of the overlay shares: it is decoration,
// so pointer events pass through it to the view below, it takes no focus,
// draws no system background and is not an accessibility element. Call it in
// the view's constructor, before anything asks for its accessibility.
void applyOverlayLayerViewTraits(QWidget* view);

}  // namespace vorsett
