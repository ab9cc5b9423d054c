// Every text of the settings, welcome and insights windows can be read: in
// every state the samples cover, in the light and the dark palette, each
// text reaches 4.5:1 against what it is drawn on, as the window is drawn.

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QScrollArea>
#include <QToolButton>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "overlay/theme/ColorArithmetic.h"
#include "overlay/theme/ui/MistSwitch.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "support/ColorProbes.h"
#include "windows/ui/WindowSamples.h"

namespace vorsett {
namespace {

// The colour most of `area` is painted in: what a text in it is drawn on.
Color backgroundIn(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    QRgb most = 0;
    int mostCount = -1;
    for (const auto& [rgb, count] : counts) {
        if (count > mostCount) {
            most = rgb;
            mostCount = count;
        }
    }
    return fromQColor(QColor::fromRgb(most));
}

// The pixel of `area` that stands out most from `background`: the core of
// a text's strokes, which the hinted fonts draw at full strength.
Color strongestPixel(const QImage& image, const QRect& area, const Color& background) {
    Color strongest = background;
    double best = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const Color pixel = fromQColor(QColor::fromRgb(image.pixel(x, y)));
            const double ratio = contrastRatio(pixel, background);
            if (ratio > best) {
                best = ratio;
                strongest = pixel;
            }
        }
    }
    return strongest;
}

// Where `view` is in `window`.
QRect inWindow(const QWidget& view, const QWidget& window) {
    return QRect(view.mapTo(&window, QPoint(0, 0)), view.size());
}

// Scrolls every scrolled body that holds `view` until all of it is shown;
// whether anything moved.
bool scrollIntoView(QWidget& view) {
    bool moved = false;
    for (QWidget* up = view.parentWidget(); up != nullptr; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up->parentWidget());
        if (area == nullptr || area->viewport() != up) {
            continue;
        }
        const QRect where(view.mapTo(up, QPoint(0, 0)), view.size());
        if (!up->rect().contains(where)) {
            area->ensureWidgetVisible(&view, 0, 0);
            moved = true;
        }
    }
    return moved;
}

// One text as the window shows it.
struct Measured {
    std::string text;
    Color color;
    Color background;
};

// Every visible text of `window`, with its colour and what it is drawn on.
// A label's colour is the palette colour it draws its text with; a text a
// control draws itself (buttons, the pane bar, the list's rows, recorders)
// is read from the pixels.
std::vector<Measured> measureTexts(QWidget& window) {
    std::vector<Measured> measured;
    QImage image = window.grab().toImage();
    const auto drawnIn = [&](QWidget& view) -> const QImage& {
        if (scrollIntoView(view)) {
            QCoreApplication::processEvents();
            image = window.grab().toImage();
        }
        return image;
    };
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisibleTo(&window) || !label->isEnabled() ||
            label->text().trimmed().isEmpty()) {
            continue;
        }
        const QImage& shown = drawnIn(*label);
        const Color background = backgroundIn(shown, inWindow(*label, window));
        const Color color =
            fromQColor(label->palette().color(QPalette::Active, label->foregroundRole()));
        measured.push_back(
            {label->text().left(50).toStdString(), compositedColor(color, background), background});
    }
    const auto drawnText = [&](QWidget& control, const QRect& area, const QString& text) {
        const QImage& shown = drawnIn(control);
        const QRect where = area.translated(control.mapTo(&window, QPoint(0, 0)));
        const Color background = backgroundIn(shown, where);
        measured.push_back(
            {text.left(50).toStdString() + " (" + control.metaObject()->className() + ")",
             strongestPixel(shown, where, background), background});
    };
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        // A theme button's text sits under a picture, whose pixels would
        // stand in for it; its text is the style's, on the window. A switch
        // draws no text: its text is its name for assistive technologies.
        if (!button->isVisibleTo(&window) || !button->isEnabled() ||
            button->text().trimmed().isEmpty() || qobject_cast<QToolButton*>(button) != nullptr ||
            dynamic_cast<MistSwitch*>(button) != nullptr) {
            continue;
        }
        drawnText(*button, button->rect(), button->text());
    }
    for (QComboBox* box : window.findChildren<QComboBox*>()) {
        if (box->isVisibleTo(&window) && box->isEnabled()) {
            drawnText(*box, box->rect(), box->currentText());
        }
    }
    for (QListWidget* list : window.findChildren<QListWidget*>()) {
        if (!list->isVisibleTo(&window)) {
            continue;
        }
        for (int row = 0; row < list->count(); ++row) {
            // The name beside the icon, in the rows the list shows.
            const QRect item = list->visualItemRect(list->item(row))
                                   .adjusted(list->iconSize().width() + 8, 0, 0, 0)
                                   .intersected(list->viewport()->rect());
            if (!item.isEmpty()) {
                drawnText(*list->viewport(), item, list->item(row)->text());
            }
        }
    }
    return measured;
}

// The table: every text of every sample window, light and dark.
TEST(WindowContrastTest, EveryTextReadsAgainstWhatItIsDrawnOnInBothPalettes) {
    ensureQtApplication();
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    ScopedInstall<SymbolImageSource> symbols(std::make_shared<SvgSymbolImageSource>());
    int checked = 0;
    for (bool dark : {false, true}) {
        ScopedInstall<SystemAppearance> appearance(
            std::make_shared<StandardSystemAppearance>(dark));
        for (test::WindowSample& sample : test::makeWindowSamples()) {
            if (dark) {
                test::applyDarkPalette(*sample.window);
            }
            sample.show();
            // Panes rebuilt after a change are rebuilt on the next turn.
            QCoreApplication::processEvents();
            if (QLayout* layout = sample.window->layout()) {
                layout->activate();
            }
            const std::string where = sample.name + (dark ? " (dark)" : " (light)");
            for (const Measured& text : measureTexts(*sample.window)) {
                ++checked;
                const double ratio = contrastRatio(text.color, text.background);
                EXPECT_TRUE(reachesRatio(ratio, readableTextContrast))
                    << where << ": \"" << text.text << "\" " << test::describe(text.color) << " on "
                    << test::describe(text.background) << " reads at " << ratio << ":1";
            }
            sample.window->close();
        }
    }
    EXPECT_GT(checked, 500);
}

}  // namespace
}  // namespace vorsett
