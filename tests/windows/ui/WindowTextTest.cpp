// What the settings, welcome and insights windows do with their texts, in
// every state the samples cover and in both appearances: no text is cut off,
// and text from other programs is never read as markup.

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>

#include <gtest/gtest.h>

#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "windows/ui/ElidedLabel.h"
#include "windows/ui/WindowSamples.h"

namespace vorsett {
namespace {

using test::WindowSample;

// Runs `check` on every sample window, shown, in the light and the dark
// appearance.
void forEverySample(const std::function<void(const std::string& where, QWidget& window)>& check) {
    ensureQtApplication();
    ScopedInstall<Runtime> runtime(std::make_shared<VirtualRuntime>());
    ScopedInstall<SymbolImageSource> symbols(std::make_shared<SvgSymbolImageSource>());
    for (bool dark : {false, true}) {
        ScopedInstall<SystemAppearance> appearance(
            std::make_shared<StandardSystemAppearance>(dark));
        for (WindowSample& sample : test::makeWindowSamples()) {
            if (dark) {
                test::applyDarkPalette(*sample.window);
            }
            sample.show();
            // Panes rebuilt after a change are rebuilt on the next turn.
            QCoreApplication::processEvents();
            if (QLayout* layout = sample.window->layout()) {
                layout->activate();
            }
            check(sample.name + (dark ? " (dark)" : " (light)"), *sample.window);
            sample.window->close();
        }
    }
}

std::string shown(const QLabel& label) {
    return label.text().left(60).toStdString();
}

// The first ancestor of `label`, below `window`, that does not show all of
// it; none when every one does. A scrolled body shows part of what it holds
// by design: what it holds is checked, not the scroll area.
const QWidget* clippingAncestor(const QLabel& label, const QWidget& window) {
    QRect area = label.rect();
    const QWidget* from = &label;
    for (const QWidget* up = label.parentWidget(); up != nullptr; up = up->parentWidget()) {
        area = QRect(from->mapTo(up, area.topLeft()), area.size());
        if (qobject_cast<const QScrollArea*>(up->parentWidget()) != nullptr) {
            return nullptr;  // `up` is the scroll area's viewport
        }
        if (!up->rect().contains(area)) {
            return up;
        }
        if (up == &window) {
            return nullptr;
        }
        from = up;
    }
    return nullptr;
}

// A label is cut off when it is smaller than its text needs at the width it
// was given (a wrapped text loses its last lines, a number its first digits),
// or when what holds it is too small to show all of it.
TEST(WindowTextTest, NoLabelIsCutOffInAnyStateOrAppearance) {
    int checked = 0;
    forEverySample([&](const std::string& where, QWidget& window) {
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&window) || label->text().isEmpty()) {
                continue;
            }
            ++checked;
            SCOPED_TRACE(where + ": \"" + shown(*label) + "\"");
            const QSize given = label->size();
            if (label->wordWrap()) {
                EXPECT_GE(given.height(), label->heightForWidth(given.width()))
                    << "a wrapped text at width " << given.width();
            } else if (dynamic_cast<ElidedLabel*>(label) != nullptr) {
                // Shortened with an ellipsis by design; its line is whole.
                EXPECT_GE(given.height(), label->minimumSizeHint().height());
            } else {
                EXPECT_GE(given.width(), label->sizeHint().width()) << "a one-line text";
                EXPECT_GE(given.height(), label->sizeHint().height()) << "a one-line text";
            }
            // Whatever holds the label shows all of it.
            if (const QWidget* clipping = clippingAncestor(*label, window)) {
                ADD_FAILURE() << "clipped by a " << clipping->metaObject()->className() << " of "
                              << clipping->width() << " by " << clipping->height();
            }
        }
    });
    EXPECT_GT(checked, 100);
}

// Names, titles and paths come from other programs' files: a label never
// reads one as markup, so a name such as "<h1>Big</h1><img ...>" shows as
// those characters, on one line, and the window keeps its size.
TEST(WindowTextTest, NoLabelReadsItsTextAsMarkup) {
    int hostileShown = 0;
    forEverySample([&](const std::string& where, QWidget& window) {
        for (QLabel* label : window.findChildren<QLabel*>()) {
            if (label->text().isEmpty()) {
                continue;
            }
            SCOPED_TRACE(where + ": \"" + shown(*label) + "\"");
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            if (label->isVisibleTo(&window) &&
                label->text().contains(QString::fromUtf8(test::hostileApplicationName))) {
                ++hostileShown;
                // One line of text: no heading, no picture.
                EXPECT_LE(label->sizeHint().height(), 2 * label->fontMetrics().height());
            }
        }
        if (where.find("hostile") != std::string::npos) {
            EXPECT_LE(window.height(), 900) << where;
        }
    });
    // The settings detail, its "Jump to" row and the insights row, in both
    // appearances.
    EXPECT_GE(hostileShown, 6);
}

}  // namespace
}  // namespace vorsett
