#include "overlay/views/ui/SwitcherContentAccessibility.h"
#include "overlay/views/ui/SwitcherContentView.h"

namespace vorsett {

void SwitcherContentView::accessibilityDidApply(bool valueChanged) {
    if (valueChanged) {
        accessibility_->postValueChanged();
    }
    // Rebuilt at once while a client reads the tree, else flagged stale.
    accessibility_->modelDidApply(valueChanged);
}

void SwitcherContentView::accessibilitySelectionDidChange() {
    accessibility_->postSelectedChildrenChanged();
}

void SwitcherContentView::resetAccessibility() {
    accessibility_->reset();
}

}  // namespace vorsett
