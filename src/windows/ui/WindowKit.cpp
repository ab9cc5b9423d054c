#include "windows/ui/WindowKit.h"

#include <QLayout>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "overlay/theme/ColorArithmetic.h"
#include "overlay/theme/MistControlStyle.h"
#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "overlay/theme/OverlaySymbolImages.h"
#include "platform/Installed.h"
#include "platform/Strings.h"
#include "platform/SymbolImageSource.h"
#include "platform/SystemAppearance.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtSystemAppearance.h"

namespace vorsett {

OverlayThemeTokens windowTokens(const QWidget& view) {
    const AppearanceName appearance = QtSystemAppearance::appearanceOfPalette(view.palette());
    OverlayAppearanceEnvironment environment;
    if (Installed<SystemAppearance>::isInstalled()) {
        environment = OverlayAppearanceEnvironment::forAppearance(appearance);
    } else {
        environment.isDark = isDarkAppearance(appearance);
    }
    return OverlayThemeTokens::mist(environment);
}

QString localizedText(std::string_view key) {
    return QString::fromStdString(localizedString(key));
}

void setLabelColor(QLabel* label, const Color& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, toQColor(color));
    palette.setColor(QPalette::Text, toQColor(color));
    label->setPalette(palette);
}

QLabel* makeWindowLabel(const QString& text, double pointSize, QFont::Weight weight,
                        const Color& color, bool wraps) {
    auto* label = new QLabel();
    // Names, titles and paths come from other programs' files; none of it
    // may turn into markup (a heading, a local image), so no label here
    // reads its text as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    label->setFont(font);
    label->setWordWrap(wraps);
    setLabelColor(label, color);
    return label;
}

ElidedLabel* makeElidedLabel(const QString& text, double pointSize, QFont::Weight weight,
                             const Color& color, Qt::TextElideMode mode) {
    auto* label = new ElidedLabel(text, mode);
    QFont font = label->font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    label->setFont(font);
    setLabelColor(label, color);
    return label;
}

QLabel* makeTextLabel(const QString& text, const Font& font, const Color& color, bool wraps) {
    QLabel* label = makeWindowLabel(text, 10, QFont::Normal, color, wraps);
    label->setFont(toQFont(font));
    return label;
}

int heightAtWidth(const QLayout& layout, int width) {
    // A layout without wrapped texts has no height-for-width; its hint holds.
    return layout.hasHeightForWidth() ? layout.totalHeightForWidth(width)
                                      : layout.totalSizeHint().height();
}

QRect windowLimitArea(const QWidget& window, const VisibleFrame& visibleFrame) {
    if (visibleFrame) {
        if (std::optional<QRect> frame = visibleFrame()) {
            return *frame;
        }
    }
    if (QScreen* screen = window.screen()) {
        return screen->availableGeometry();
    }
    return QRect();
}

QRect windowOpeningArea(const QWidget& window, const VisibleFrame& openingArea,
                        const VisibleFrame& visibleFrame) {
    if (openingArea) {
        if (std::optional<QRect> area = openingArea(); area && area->isValid()) {
            return *area;
        }
    }
    return windowLimitArea(window, visibleFrame);
}

int windowFrameAllowance(const QWidget& window) {
    // A title bar's height on the common window managers, until the real
    // frame is known.
    constexpr int assumedTitleBar = 32;
    const int framed = window.frameGeometry().height() - window.geometry().height();
    return framed > 0 ? framed : assumedTitleBar;
}

QPoint positionWithin(const QRect& frame, const QRect& area) {
    const int x =
        std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.y(), area.bottom() + 1 - frame.height()));
    return QPoint(x, y);
}

QIcon programIcon() {
    // The checkout's drawing, else the one installed beside the resources,
    // else whatever the icon theme has under the program's name.
    const std::filesystem::path resources = resourcesDirectory();
    for (const std::filesystem::path& file :
         {resources / "desktop" / "vorsett.svg",
          resources.parent_path() / "icons" / "hicolor" / "scalable" / "apps" / "vorsett.svg"}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(file, error)) {
            return QIcon(QString::fromStdString(file.string()));
        }
    }
    return QIcon::fromTheme(QStringLiteral("vorsett"));
}

Qt::WindowFlags programWindowFlags() {
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
}

void bringToFront(QWidget& window) {
    // A minimised window is unmapped: raising and activating it alone does
    // nothing, and the toolkit defers the activation until it is mapped.
    if (window.isMinimized()) {
        window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    }
    window.raise();
    window.activateWindow();
}

QString cssColor(const Color& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(std::lround(color.red * 255))
        .arg(std::lround(color.green * 255))
        .arg(std::lround(color.blue * 255))
        .arg(color.alpha);
}

namespace {

Color windowColor(const QWidget& view) {
    return fromQColor(view.palette().color(QPalette::Active, QPalette::Window));
}

}  // namespace

Color readableOnWindow(const QWidget& view, const Color& color) {
    return readableAgainst(color, {windowColor(view)}, readableTextAim);
}

Color readableOnMistSurface(const QWidget& view, const Color& color) {
    return readableAgainst(color, {mistWindowSurface(windowTokens(view), windowColor(view))},
                           readableTextAim);
}

Color textColorOn(const Color& fill) {
    const Color dark = Color::rgb8(20, 22, 26);
    return contrastRatio(Color::white(), fill) >= contrastRatio(dark, fill) ? Color::white() : dark;
}

void styleShortcutRecorder(QPushButton& recorder, const OverlayThemeTokens& tokens) {
    recorder.setFont(toQFont(Font::system(14, FontWeight::semibold)));
    recorder.setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 8px;"
                       " color: %3; padding: 4px 12px; }")
            .arg(cssColor(tokens.controlFill), cssColor(tokens.hairline),
                 cssColor(tokens.keyboardShortcutText)));
}

QLabel* makeSymbolLabel(std::string_view name, const Color& color, double pointSize) {
    auto* label = new QLabel();
    if (Installed<SymbolImageSource>::isInstalled()) {
        if (auto image = OverlaySymbolImages::image(std::string(name), color, pointSize,
                                                    FontWeight::medium)) {
            label->setPixmap(QPixmap::fromImage(toQImage(*image)));
        }
    }
    return label;
}

QIcon makeSymbolIcon(std::string_view name, const Color& color, double pointSize) {
    if (!Installed<SymbolImageSource>::isInstalled()) {
        return QIcon();
    }
    auto image =
        OverlaySymbolImages::image(std::string(name), color, pointSize, FontWeight::semibold);
    return image ? QIcon(QPixmap::fromImage(toQImage(*image))) : QIcon();
}

QImage themePreviewImage(const std::vector<ThemePreviewShape>& shapes, double scale) {
    QImage image(static_cast<int>(themePreviewSize.width * scale),
                 static_cast<int>(themePreviewSize.height * scale),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ThemePreviewShape& shape : shapes) {
        const QRectF rect(shape.rect.minX(), shape.rect.minY(), shape.rect.width(),
                          shape.rect.height());
        if (shape.lineWidth) {
            painter.setPen(QPen(toQColor(shape.color), *shape.lineWidth));
            painter.setBrush(Qt::NoBrush);
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(toQColor(shape.color));
        }
        painter.drawRoundedRect(rect, shape.radius, shape.radius);
    }
    return image;
}

}  // namespace vorsett
