#include "overlay/views/ui/OverlayChromeControls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <cstdlib>
#include <filesystem>

#include "overlay/theme/ColorArithmetic.h"
#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/views/FakeTextMeasurer.h"
#include "overlay/views/ui/OverlayChromeView.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/QtTextMeasurer.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using namespace vorsett::test;

class OverlayChromeControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        OverlaySymbolImages::purge();
        OverlayThemeCache::purge();
        owner_ = std::make_unique<QWidget>();
        owner_->resize(400, 200);
        tokens_ = OverlayThemeCache::tokens(OverlayTheme::mist, OverlayAppearanceEnvironment{});
    }
    void TearDown() override {
        owner_.reset();
        OverlaySymbolImages::purge();
    }

    OverlayChromeButton* button() {
        auto* b = new OverlayChromeButton(owner_.get());
        b->titleFont = Font::system(13);
        b->hintFont = Font::system(13);
        b->setGeometry(10, 10, 120, 28);
        b->show();
        return b;
    }

    static std::vector<std::string> texts(const OverlayChromeButton& b) {
        std::vector<std::string> result;
        for (const auto& run : b.titleRuns()) {
            result.push_back(run.text.toStdString());
        }
        return result;
    }

    static void enter(QWidget* widget) {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(widget, &event);
    }
    static void leave(QWidget* widget) {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(widget, &event);
    }

    std::shared_ptr<VirtualRuntime> runtime_ = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installRuntime_{runtime_};
    ScopedFakeTextMeasurer measurer_;
    ScopedInstall<SymbolImageSource> symbols_{std::make_shared<SvgSymbolImageSource>()};
    ScopedInstall<SystemAppearance> system_{std::make_shared<StandardSystemAppearance>()};
    ScopedInstall<AccessibilityAnnouncer> announcer_{
        std::make_shared<RecordingAccessibilityAnnouncer>()};
    std::unique_ptr<QWidget> owner_;
    OverlayThemeTokens tokens_;
};

TEST_F(OverlayChromeControlsTest, TitlesHintsAndFitting) {
    OverlayChromeButton* b = button();
    b->labelTitle = "Open";
    b->keyHint = "\u2318O";
    b->compactKeyHint = "O";
    b->keyOnly = true;
    b->applyTokens(tokens_);
    // Compact: only the compact hint, in the hint font, with no spaces.
    ASSERT_EQ(texts(*b), (std::vector<std::string>{"O"}));
    EXPECT_EQ(b->titleRuns()[0].color, tokens_.controlText.hint);

    b->keyOnly = false;
    b->refreshAppearance();
    EXPECT_EQ(texts(*b), (std::vector<std::string>{"Open", "  \u2318O"}));

    // 40 characters in 100 pt with a hint: "  ⌘K" takes 28 pt (7 pt a
    // character), leaving 72 for nine characters and the ellipsis.
    b->labelTitle = std::string(40, 'x');
    b->keyHint = "\u2318K";
    b->maximumTextWidth = 100;
    b->refreshAppearance();
    EXPECT_EQ(texts(*b), (std::vector<std::string>{std::string(9, 'x') + "\u2026", "  \u2318K"}));
    EXPECT_EQ(b->attributedTitle(false, false).title, std::string(40, 'x'))
        << "measuring asks for the whole title";

    b->maximumTextWidth = 0;
    b->refreshAppearance();
    EXPECT_EQ(texts(*b), (std::vector<std::string>{"\u2318K"})) << "the hint stays";
}

TEST_F(OverlayChromeControlsTest, HoverAndPressedStates) {
    OverlayChromeButton* b = button();
    b->labelTitle = "Search";
    b->hoverTitle = "Search everywhere";
    b->usesInlineSearchStyle = true;
    int clicks = 0;
    QObject::connect(b, &QAbstractButton::clicked, [&] { ++clicks; });
    b->applyTokens(tokens_);
    EXPECT_EQ(b->layerBackground(), Color::clear()) << "an inline button at rest is clear";
    EXPECT_EQ(b->titleRuns()[0].color, tokens_.secondaryText);

    enter(b);
    EXPECT_TRUE(b->pointerIsInside());
    EXPECT_EQ(b->layerBackground(), tokens_.controlHoverFill);
    EXPECT_EQ(texts(*b), (std::vector<std::string>{"Search everywhere"}));
    EXPECT_EQ(b->titleRuns()[0].color, tokens_.controlHoverText.primary);

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), QPointF(15, 15),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(b, &press);
    EXPECT_TRUE(b->isPressed());
    EXPECT_EQ(b->layerBackground(), tokens_.controlPressedFill);
    EXPECT_EQ(b->titleRuns()[0].color, tokens_.controlPressedText.primary);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), QPointF(15, 15),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(b, &release);
    EXPECT_FALSE(b->isPressed());
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(b->layerBackground(), tokens_.controlHoverFill);

    leave(b);
    EXPECT_EQ(texts(*b), (std::vector<std::string>{"Search"}));
    EXPECT_EQ(b->layerBackground(), Color::clear());

    // Without tokens a button keeps whatever it showed.
    OverlayChromeButton* bare = button();
    bare->labelTitle = "Bare";
    bare->refreshAppearance();
    EXPECT_TRUE(bare->titleRuns().empty());
    EXPECT_FALSE(bare->textColors());
}

TEST_F(OverlayChromeControlsTest, Symbols) {
    OverlayChromeButton* close = button();
    close->symbolName = "xmark.circle";
    close->usesTertiarySymbol = true;
    close->setGeometry(0, 0, 40, 28);
    close->applyTokens(tokens_);
    // Symbol only, no fixed side: the bounds less 6 pt each side.
    EXPECT_EQ(close->symbolView()->geometry(), QRect(6, 6, 28, 16));
    EXPECT_FALSE(close->symbolView()->isHidden());
    EXPECT_EQ(close->leadingSymbolWidth(), 0);

    OverlayChromeButton* back = button();
    back->symbolName = "no.such.symbol";
    back->fallbackSymbolName = "chevron.left";
    back->labelTitle = "Back";
    back->applyTokens(tokens_);
    EXPECT_FALSE(back->symbolView()->isHidden()) << "the fallback symbol shows";
    EXPECT_EQ(back->symbolView()->geometry(), QRect(9, 7, 15, 15)) << "beside the title";
    EXPECT_EQ(back->leadingSymbolWidth(), 22);

    // A key-only button with a title drops the symbol altogether.
    back->keyOnly = true;
    back->refreshAppearance();
    EXPECT_TRUE(back->symbolView()->isHidden());
}

TEST_F(OverlayChromeControlsTest, ChipLayout) {
    auto* chip = new OverlayHeaderChip(owner_.get());
    chip->setGeometry(0, 0, 90, 22);
    chip->configure("minimized", tokens_, false);
    chip->labelTopInset = 3;
    chip->layoutChip();
    EXPECT_EQ(chip->symbolView()->geometry(), QRect(6, 4, 14, 14));
    EXPECT_EQ(chip->label()->geometry(), QRect(24, 3, 60, 19));
    EXPECT_TRUE(chip->label()->alignment() & Qt::AlignLeft);

    chip->isSymbolOnly = true;
    chip->layoutChip();
    EXPECT_EQ(chip->symbolView()->geometry().x(), 38);

    chip->configureFolded(
        {WindowStatusPresentation{"hidden"}, WindowStatusPresentation{"minimized"}}, tokens_,
        false);
    chip->labelTopInset = 3;
    chip->layoutChip();
    EXPECT_EQ(chip->label()->geometry(), QRect(6, 3, 78, 19));
    EXPECT_TRUE(chip->label()->alignment() & Qt::AlignHCenter);
}

TEST_F(OverlayChromeControlsTest, RequestsAreForwardedToTheirCallbacks) {
    auto* chrome = new OverlayChromeView(owner_.get());
    std::vector<std::string> seen;
    chrome->scopeBackDidRequest = [&] { seen.push_back("back"); };
    chrome->searchDidRequest = [&] { seen.push_back("search"); };
    chrome->cancelDidRequest = [&] { seen.push_back("cancel"); };
    chrome->openDidRequest = [&] { seen.push_back("open"); };
    chrome->rowsDidRequest = [&] { seen.push_back("rows"); };
    chrome->goBack();
    chrome->requestSearch();
    chrome->requestCancel();
    chrome->requestOpen();
    chrome->requestRows();
    ASSERT_EQ(seen, (std::vector<std::string>{"back", "search", "cancel", "open", "rows"}));

    // A callback may replace itself while it runs.
    int calls = 0;
    chrome->openDidRequest = [&] {
        chrome->openDidRequest = nullptr;
        ++calls;
        seen.push_back("still whole: " + std::to_string(calls));
    };
    chrome->requestOpen();
    chrome->requestOpen();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen.back(), "still whole: 1");

    // Unset callbacks do nothing.
    chrome->rowsDidRequest = nullptr;
    seen.clear();
    chrome->requestRows();
    EXPECT_TRUE(seen.empty());
}

TEST_F(OverlayChromeControlsTest, SearchSurfaceClickIsARequest) {
    OverlaySearchSurface surface(owner_.get());
    int requests = 0;
    surface.searchRequested = [&] { ++requests; };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), QPointF(2, 2),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&surface, &press);
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(press.isAccepted()) << "the click goes no further";
}

// Renders the chrome's bar and header with real text, at rest and with the
// pointer on the open button. With VORSETT_RENDER_DIR set the images are kept
// there for a look by eye.
TEST_F(OverlayChromeControlsTest, RendersOffscreen) {
    ScopedInstall<TextMeasurer> realText{std::make_shared<QtTextMeasurer>()};
    TemporaryFolder temporary;
    const char* kept = std::getenv("VORSETT_RENDER_DIR");
    const std::filesystem::path folder = kept != nullptr ? kept : temporary.path();

    SwitcherContentViewModel model;
    model.geometry.listWidth = 720;
    model.geometry.previewWidth = 396;
    model.geometry.rowCount = 3;
    model.showsPreviewColumn = true;
    model.previewsEnabled = true;
    WindowModel doc;
    doc.identity = WindowIdentity{1, 1, std::nullopt};
    doc.title = "Quarterly report.txt";
    doc.applicationName = "Editor";
    doc.applicationBundleIdentifier = "org.editor";
    model.targets = {makeWindowTarget(doc)};
    model.overlaySearchShortcut = KeyboardShortcut(3, ModifierFlags::command, "F");
    const TargetHeaderPresentation header{"Quarterly report.txt",
                                          {TargetHeaderText::Window{"Editor", {1, 0}}},
                                          {{"window_state_minimized"}},
                                          {TargetHeaderVerb::open()}};

    const Size panel = model.overlayLayout().panelSize();
    owner_->resize(static_cast<int>(panel.width), static_cast<int>(panel.height));
    auto* chrome = new OverlayChromeView(owner_.get());
    chrome->setGeometry(owner_->rect());
    owner_->show();
    struct Case {
        const char* name;
        bool dark;
        bool hoverOpen;
    };
    for (const Case& c : {Case{"chrome-light", false, false}, Case{"chrome-dark", true, false},
                          Case{"chrome-light-hover", false, true}}) {
        OverlayAppearanceEnvironment environment;
        environment.isDark = c.dark;
        model.appearanceEnvironment = environment;
        const OverlayThemeTokens t = OverlayThemeCache::tokens(OverlayTheme::mist, environment);
        QPalette palette;
        palette.setColor(QPalette::Window, toQColor(t.wash.withAlpha(1)));
        owner_->setPalette(palette);
        owner_->setAutoFillBackground(true);
        runtime_->mainQueue()->async(
            [&] { chrome->update(model, header, model.overlayLayout(), std::nullopt); });
        runtime_->runUntilIdle();
        if (c.hoverOpen) {
            enter(chrome->openButton());
        }
        const QImage image = owner_->grab().toImage();
        const std::filesystem::path file = folder / (std::string(c.name) + ".png");
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()))) << c.name;

        // The search button's title starts at its left, after the side
        // padding, rather than in its middle.
        OverlayChromeButton* search = chrome->searchButton();
        ASSERT_FALSE(search->isHidden());
        const QRect frame = search->geometry();
        const QColor rest = image.pixelColor(frame.left() + 3, frame.center().y());
        bool inkNearLeft = false;
        for (int x = frame.left() + search->sidePadding; x < frame.left() + 40; ++x) {
            for (int y = frame.top() + 4; y < frame.bottom() - 4; ++y) {
                inkNearLeft = inkNearLeft || image.pixelColor(x, y) != rest;
            }
        }
        EXPECT_TRUE(inkNearLeft) << c.name;
        if (c.hoverOpen) {
            const QRect open = chrome->openButton()->geometry();
            const QColor drawn = image.pixelColor(open.left() + 2, open.center().y());
            const QColor expected =
                toQColor(compositedColor(t.controlHoverFill, t.wash.withAlpha(1)));
            // Blending rounds each channel on its own.
            EXPECT_LE(std::abs(drawn.red() - expected.red()) +
                          std::abs(drawn.green() - expected.green()) +
                          std::abs(drawn.blue() - expected.blue()),
                      2)
                << "the hovered button shows the hover fill";
            EXPECT_NE(drawn.rgb(), toQColor(t.wash.withAlpha(1)).rgb());
            leave(chrome->openButton());
        }
    }
}

}  // namespace
}  // namespace vorsett
