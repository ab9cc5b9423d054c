#include <QAccessible>

#include "overlay/views/ui/SwitcherContentView.h"

namespace vorsett {

void SwitcherContentView::accessibilityDidApply(bool valueChanged) {
    accessibilityElementsNeedUpdate_ = true;
    if (valueChanged) {
        QAccessibleValueChangeEvent event(this, QString::fromStdString(listAccessibilityValue_));
        QAccessible::updateAccessibility(&event);
    }
}

void SwitcherContentView::accessibilitySelectionDidChange() {
    QAccessibleEvent event(this, QAccessible::SelectionWithin);
    QAccessible::updateAccessibility(&event);
}

void SwitcherContentView::resetAccessibility() {
    accessibilityElementsNeedUpdate_ = true;
}

}  // namespace vorsett
