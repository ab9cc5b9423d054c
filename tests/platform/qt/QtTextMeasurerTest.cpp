#include "platform/qt/QtTextMeasurer.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>

#include "platform/qt/QtTestApplication.h"

namespace vorsett {
namespace {

TEST(QtTextMeasurerTest, UsesThePinnedFamily) {
    ensureQtApplication();
    // Resolved, not just requested: a missing family would silently fall
    // back to another one with other widths.
    QFontInfo info(QtTextMeasurer::qFont(Font::system(13)));
    EXPECT_EQ(info.family().toStdString(), QtTextMeasurer::pinnedFamily);
}

TEST(QtTextMeasurerTest, WidthsGrowWithTextSizeAndWeight) {
    ensureQtApplication();
    QtTextMeasurer measurer;
    const Font regular = Font::system(13);
    EXPECT_EQ(measurer.measuredTextWidth("", regular), 0);

    const double a = measurer.measuredTextWidth("Ledger", regular);
    const double b = measurer.measuredTextWidth("Ledger Preview Edition", regular);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, a);
    EXPECT_GT(measurer.measuredTextWidth("Ledger", Font::system(26)), a);
    EXPECT_GT(measurer.measuredTextWidth("Ledger", Font::system(13, FontWeight::bold)), a);
    // UTF-8 is read as UTF-8: the accented letter has the plain letter's
    // advance, not that of two Latin-1 characters.
    EXPECT_DOUBLE_EQ(measurer.measuredTextWidth("\xC3\xA9", regular),
                     measurer.measuredTextWidth("e", regular));
    EXPECT_GT(measurer.measuredTextWidth("\xE6\x97\xA5\xE6\x9C\xAC", regular), 0);
}

TEST(QtTextMeasurerTest, MatchesQtsMetricsForThePinnedFamily) {
    ensureQtApplication();
    QtTextMeasurer measurer;
    const struct {
        const char* text;
        Font font;
    } cases[] = {
        {"Files", Font::system(13)},
        {"Mail \xE2\x80\x94 Inbox (42)", Font::system(11, FontWeight::semibold)},
        {"W", Font::system(20, FontWeight::light)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QFont font(QString::fromLatin1(QtTextMeasurer::pinnedFamily));
        font.setPointSizeF(QtTextMeasurer::qFont(c.font).pointSizeF());
        font.setWeight(QtTextMeasurer::qFont(c.font).weight());
        font.setHintingPreference(QFont::PreferNoHinting);
        EXPECT_DOUBLE_EQ(measurer.measuredTextWidth(c.text, c.font),
                         QFontMetricsF(font).horizontalAdvance(QString::fromUtf8(c.text)));
    }
}

}  // namespace
}  // namespace vorsett
