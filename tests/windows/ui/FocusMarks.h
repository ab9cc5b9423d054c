#pragma once

// What the keyboard focus looks like on the program's windows, for their
// tests: the Tab stops of a window, and whether a control shows plainly that
// it has the focus.

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlay/theme/ColorArithmetic.h"

namespace vorsett::test {

// Presses `key` where the keyboard focus is, or on `window` when nothing has
// it, as the toolkit delivers it: a key the focused control leaves goes on
// to what holds it.
inline void pressKey(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focused = QApplication::focusWidget();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(focused != nullptr ? focused : &window, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(focused != nullptr ? focused : &window, &release);
}

// Presses Tab until the focus comes back to a control it stopped at before,
// and hands each control it stops at to `visit` with the focus on it.
inline void walkTabStops(QWidget& window, const std::function<void(QWidget&)>& visit) {
    std::vector<QWidget*> reached;
    for (int stop = 0; stop < 60; ++stop) {
        pressKey(window, Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        if (std::ranges::find(reached, focused) != reached.end()) {
            return;
        }
        reached.push_back(focused);
        visit(*focused);
    }
    ADD_FAILURE() << "the Tab key never came back to where it started";
}

// How a control is named in a failure: its class and its accessible name.
inline std::string describeControl(const QWidget& control) {
    return std::string(control.metaObject()->className()) + " \"" +
           control.accessibleName().toStdString() + "\"";
}

// How plainly `control`, which has the keyboard focus, shows it, drawn with
// what lies a few pixels around it (where a ring may be drawn) with and
// without the focus. The pixels that differ by a contrast of 3:1 or more
// must surround the control, or most of it (a ring, not a dot), and there
// must be enough of them for a line one pixel wide around what they
// surround: the answer is that line's thickness, 0 when they surround too
// little. A ring one pixel wide with rounded corners gives about 0.8, a
// faint box or a ring in the colour it is drawn on 0; a control shows its
// focus plainly from `plainFocusMark` on.
inline constexpr double plainFocusMark = 0.75;
inline double focusMarkStrength(QWidget& control) {
    QWidget* window = control.window();
    const QRect around =
        QRect(control.mapTo(window, QPoint(0, 0)), control.size()).adjusted(-4, -4, 4, 4);
    const auto drawn = [&] {
        QCoreApplication::processEvents();
        return window->grab(around).toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage focused = drawn();
    control.clearFocus();
    const QImage unfocused = drawn();
    control.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    if (focused.size() != unfocused.size() || focused.isNull()) {
        return 0;
    }
    const auto colorAt = [](const QImage& image, int x, int y) {
        const QColor pixel = image.pixelColor(x, y);
        return Color{pixel.redF(), pixel.greenF(), pixel.blueF(), 1};
    };
    int plain = 0;
    QRect surrounded;
    for (int y = 0; y < focused.height(); ++y) {
        for (int x = 0; x < focused.width(); ++x) {
            if (focused.pixel(x, y) != unfocused.pixel(x, y) &&
                contrastRatio(colorAt(focused, x, y), colorAt(unfocused, x, y)) >= 3.0) {
                ++plain;
                surrounded |= QRect(x, y, 1, 1);
            }
        }
    }
    const QSize size = control.size() * focused.devicePixelRatio();
    if (surrounded.width() * 2 < size.width() || surrounded.height() * 2 < size.height()) {
        return 0;
    }
    return plain / (2.0 * (surrounded.width() + surrounded.height()));
}

}  // namespace vorsett::test
