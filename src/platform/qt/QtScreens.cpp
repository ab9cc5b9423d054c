#include "platform/qt/QtScreens.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "platform/Hashing.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

// Qt's rectangles are integral with an inclusive right edge; QRectF of them
// covers exactly the screen's points.
Rect rectOf(const QRect& rect) {
    return fromQt(QRectF(rect));
}

}  // namespace

Screen QtScreens::screenOf(const QScreen& screen, const QRect& primaryGeometry) {
    const Rect primary = rectOf(primaryGeometry);
    Screen result;
    result.name = screen.name().toStdString();
    result.frame = yUpFromTopDown(rectOf(screen.geometry()), primary);
    result.visibleFrame = yUpFromTopDown(rectOf(screen.availableGeometry()), primary);
    result.backingScaleFactor = screen.devicePixelRatio();
    // Qt numbers no displays. A screen's name (on X11 its output's) stays
    // the same while it is attached, so its hash stands in for the number.
    if (!result.name.empty()) {
        const std::uint64_t hash = stableHash(result.name);
        result.displayIdentifier = static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }
    return result;
}

Rect QtScreens::primaryTopDown() {
    QScreen* primary = QGuiApplication::primaryScreen();
    return primary != nullptr ? fromQt(QRectF(primary->geometry())) : Rect{};
}

std::vector<Screen> QtScreens::screens() const {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return {};
    }
    const QRect primaryGeometry = primary->geometry();
    std::vector<Screen> result{screenOf(*primary, primaryGeometry)};
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary) {
            result.push_back(screenOf(*screen, primaryGeometry));
        }
    }
    return result;
}

std::optional<Screen> QtScreens::mainScreen() const {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return std::nullopt;
    }
    QScreen* main = primary;
    if (QWindow* focus = QGuiApplication::focusWindow(); focus != nullptr && focus->screen()) {
        main = focus->screen();
    }
    return screenOf(*main, primary->geometry());
}

}  // namespace vorsett
