#include "overlay/theme/ui/MistBackgroundView.h"

#include <QBoxLayout>
#include <QEvent>

#include "overlay/theme/ui/PanelLuminanceWashView.h"

namespace vorsett {

MistBackgroundView::MistBackgroundView(QWidget* parent)
    : QWidget(parent), wash_(new PanelLuminanceWashView(this)) {
    wash_->setTheme(OverlayTheme::mist);
    wash_->setGeometry(rect());
    wash_->lower();
}

void MistBackgroundView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    wash_->setGeometry(rect());
}

void MistBackgroundView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && appearanceDidChange) {
        appearanceDidChange();
    }
}

void pinFullWidth(const std::vector<QWidget*>& views, QBoxLayout* layout) {
    if (layout == nullptr) {
        return;
    }
    for (QWidget* view : views) {
        QSizePolicy policy = view->sizePolicy();
        policy.setHorizontalPolicy(QSizePolicy::Expanding);
        view->setSizePolicy(policy);
        view->setMinimumWidth(0);
        view->setMaximumWidth(QWIDGETSIZE_MAX);
        layout->setAlignment(view, Qt::Alignment());
    }
}

}  // namespace vorsett
