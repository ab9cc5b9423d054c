#include "overlay/theme/ui/PanelLuminanceWashView.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include "overlay/theme/OverlayThemeCache.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtSystemAppearance.h"

namespace vorsett {

PanelLuminanceWashView::PanelLuminanceWashView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_NoSystemBackground);
}

void PanelLuminanceWashView::setTheme(OverlayTheme theme) {
    if (theme == theme_) {
        return;
    }
    theme_ = theme;
    update();
}

void PanelLuminanceWashView::setEnvironment(
    std::optional<OverlayAppearanceEnvironment> environment) {
    // Every field of the environment is compared, so equality is exactly the
    // case where nothing that could be painted changed.
    const bool changed = environment != environment_;
    environment_ = std::move(environment);
    if (changed) {
        update();
    }
}

void PanelLuminanceWashView::paintEvent(QPaintEvent* event) {
    const OverlayAppearanceEnvironment env =
        environment_.value_or(OverlayAppearanceEnvironment::forAppearance(
            QtSystemAppearance::appearanceOfPalette(palette())));
    const OverlayThemeTokens tokens = OverlayThemeCache::tokens(theme_, env);
    QPainter painter(this);
    painter.fillRect(event->rect(), toQColor(tokens.wash.withAlpha(tokens.washOpacity)));
}

void PanelLuminanceWashView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        update();
    }
}

}  // namespace vorsett
