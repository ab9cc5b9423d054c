#include "control/ui/SwitcherPanel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QResizeEvent>
#include <QScreen>
#include <QWindow>
#include <cmath>

#include "control/ui/PanelMaterialView.h"
#include "control/ui/PanelWindowHints.h"
#include "platform/Screens.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtSystemAppearance.h"

namespace vorsett {

namespace {

QRect qtRect(const Rect& rect) {
    return QRect(
        static_cast<int>(std::lround(rect.minX())), static_cast<int>(std::lround(rect.minY())),
        static_cast<int>(std::lround(rect.width())), static_cast<int>(std::lround(rect.height())));
}

}  // namespace

QPalette paletteOfSystemColors(const SystemColors& colors) {
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const Color& color) {
        palette.setColor(role, toQColor(color));
    };
    set(QPalette::Window, colors.windowBackground);
    set(QPalette::WindowText, colors.label.withAlpha(1));
    set(QPalette::Base, colors.textBackground);
    set(QPalette::AlternateBase, colors.controlBackground);
    set(QPalette::Text, colors.label.withAlpha(1));
    set(QPalette::Button, colors.controlBackground);
    set(QPalette::ButtonText, colors.label.withAlpha(1));
    set(QPalette::Highlight, colors.selectedContentBackground);
    set(QPalette::PlaceholderText, colors.secondaryLabel);
    return palette;
}

SwitcherPanel::SwitcherPanel(Size contentSize, StyleMask style)
    : QWidget(nullptr), material_(new PanelMaterialView(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    // Hidden panels are kept for the next opening, never destroyed by closing.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    setMouseTracking(true);
    style_.bits = style.bits & ~StyleMask::resizable;
    applyWindowFlags();
    const QSize size(static_cast<int>(std::lround(contentSize.width)),
                     static_cast<int>(std::lround(contentSize.height)));
    setFixedSize(size);
    move(0, 0);
    layoutMaterial();
    material_->updateMaskImage();
}

SwitcherPanel::~SwitcherPanel() = default;

void SwitcherPanel::setStyleMask(StyleMask style) {
    StyleMask cleared{style.bits & ~StyleMask::resizable};
    if (cleared == style_) {
        return;
    }
    style_ = cleared;
    applyWindowFlags();
}

void SwitcherPanel::applyWindowFlags() {
    Qt::WindowFlags flags = Qt::Tool | Qt::WindowStaysOnTopHint;
    if (style_.contains(StyleMask::titled)) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (style_.contains(StyleMask::closable)) {
            flags |= Qt::WindowCloseButtonHint;
        }
        if (style_.contains(StyleMask::miniaturizable)) {
            flags |= Qt::WindowMinimizeButtonHint;
        }
    } else {
        // A borderless panel is placed, stacked and focused by the program
        // alone: a window manager would only slow every opening down (it
        // reparents and restacks against all of its clients before the panel
        // shows) and list the panel among the user's windows, in taskbars
        // and in its own switcher.
        flags |= Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint;
    }
    if (ignoresMouseEvents_) {
        flags |= Qt::WindowTransparentForInput;
    }
    const bool wasMapped = QWidget::isVisible();
    // The attributes first: recreating the window reads them into its flags.
    setAttribute(Qt::WA_ShowWithoutActivating, style_.contains(StyleMask::nonactivatingPanel));
    setAttribute(Qt::WA_TransparentForMouseEvents, ignoresMouseEvents_);
    // Changing the flags of a window hides it; it is shown again as it was.
    setWindowFlags(flags);
    if (wasMapped) {
        applyMapping();
    }
}

Rect SwitcherPanel::frame() const {
    return yUpFromTopDown(fromQt(QRectF(geometry())), QtScreens::primaryTopDown());
}

void SwitcherPanel::setFrame(const Rect& frame, bool display) {
    const QRect target = qtRect(topDownFromYUp(frame, QtScreens::primaryTopDown()));
    // The fixed size keeps the window manager from offering a resize; only
    // the program changes it, here.
    if (target.size() != size()) {
        setFixedSize(target.size());
        layoutMaterial();
    }
    if (target.topLeft() != pos()) {
        move(target.topLeft());
    }
    if (display && QWidget::isVisible()) {
        repaint();
    }
}

void SwitcherPanel::setAlphaValue(double alpha) {
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == alpha_) {
        return;
    }
    alpha_ = alpha;
    setWindowOpacity(alpha_);
    applyMapping();
}

void SwitcherPanel::setIgnoresMouseEvents(bool ignores) {
    if (ignores == ignoresMouseEvents_) {
        return;
    }
    ignoresMouseEvents_ = ignores;
    applyWindowFlags();
}

void SwitcherPanel::orderFrontRegardless() {
    orderedIn_ = true;
    applyMapping();
    if (QWidget::isVisible()) {
        raise();
    }
}

void SwitcherPanel::orderOut() {
    orderedIn_ = false;
    applyMapping();
}

void SwitcherPanel::applyMapping() {
    const bool shouldMap = orderedIn_ && alpha_ > 0;
    if (shouldMap == QWidget::isVisible()) {
        return;
    }
    if (shouldMap) {
        // Only a managed panel has a window manager to read its hints.
        const bool managed = !bypassesWindowManager();
        if (managed) {
            preparePanelWindowHints(*this);
        } else {
            // Mapped at once, and where it will show: a hidden widget keeps
            // its geometry to itself until it is shown.
            winId();
            windowHandle()->setGeometry(geometry());
            mapUnmanagedPanel(*this);
        }
        show();
        if (managed) {
            requestPanelWindowHints(*this);
        }
    } else {
        hide();
    }
}

bool SwitcherPanel::bypassesWindowManager() const {
    return windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
}

void SwitcherPanel::makeKeyWindow() {
    if (!QWidget::isVisible()) {
        return;
    }
    if (bypassesWindowManager() && takeUnmanagedPanelFocus(*this)) {
        return;
    }
    activateWindow();
    if (QWindow* handle = windowHandle()) {
        handle->requestActivate();
    }
}

bool SwitcherPanel::isKeyWindow() const {
    return QWidget::isVisible() && isActiveWindow();
}

void SwitcherPanel::setAppearance(std::optional<AppearanceName> appearance) {
    if (appearance == appearance_) {
        return;
    }
    appearance_ = appearance;
    if (!appearance_) {
        // A palette with nothing set follows the application's again.
        setPalette(QPalette());
        return;
    }
    const QtSystemAppearance system;
    const SystemColors colors = system.colors(*appearance_).value_or(system.currentColors());
    setPalette(paletteOfSystemColors(colors));
}

QScreen* SwitcherPanel::screenHoldingMost() const {
    const QRect frame = geometry();
    QScreen* best = nullptr;
    long long bestArea = 0;
    for (QScreen* screen : QGuiApplication::screens()) {
        const QRect common = frame.intersected(screen->geometry());
        const long long area = static_cast<long long>(common.width()) * common.height();
        if (area > bestArea) {
            best = screen;
            bestArea = area;
        }
    }
    return best;
}

bool SwitcherPanel::isExposed() const {
    QWindow* handle = windowHandle();
    return handle != nullptr && handle->isExposed();
}

void SwitcherPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutMaterial();
}

void SwitcherPanel::layoutMaterial() {
    // A hidden window gets its resize event only when shown; the backdrop
    // follows the size at once.
    if (material_->geometry() != rect()) {
        material_->setGeometry(rect());
        material_->updateMaskImage();
    }
}

}  // namespace vorsett
