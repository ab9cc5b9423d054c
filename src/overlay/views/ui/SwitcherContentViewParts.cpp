#include "overlay/views/ui/SwitcherContentView.h"

namespace vorsett {

void SwitcherContentView::updateRail(const ViewModel&, const OverlayLayout&) {
    // The rail view is not part of this build yet.
}

void SwitcherContentView::drawContent(QPainter&) {
    // The drawing pass is not part of this build yet.
}

}  // namespace vorsett
