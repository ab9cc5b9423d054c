// The mock-up mode with the real overlay on Qt's offscreen platform: the run
// presents the panel controller's panels, writes the PNG of the primary panel,
// and ends on Escape in interactive mode.

#include "modes/ui/QtMockupOverlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QWindow>
#include <cmath>

#include "control/SwitcherPanelController.h"
#include "control/ui/QtPanelSurface.h"
#include "control/ui/SwitcherPanel.h"
#include "modes/PanelControllerMockupOverlay.h"
#include "modes/ui/QtMockupWorldSystem.h"
#include "overlay/theme/ColorArithmetic.h"
#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/views/PreviewColumn.h"
#include "overlay/views/ui/SwitcherContentView.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Strings.h"
#include "platform/VirtualRuntime.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtScreens.h"
#include "platform/qt/QtSystemAppearance.h"
#include "platform/qt/QtTestApplication.h"
#include "support/ColorProbes.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

using test::describe;
using test::near;
using test::plainDesktop;

// The mock-up composes several translucent layers over the desktop.
constexpr double compositeTolerance = 6.0 / 255;

class QtMockupOverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureQtApplication();
        palette_ = QApplication::palette();
        OverlaySymbolImages::purge();
        OverlayThemeCache::purge();
        ports_ = std::make_unique<QtMockupHostPorts>();
    }
    void TearDown() override {
        runtime_->mainQueue()->async([this] { mockup_.reset(); });
        runtime_->runUntilIdle();
        ports_.reset();
        // The scene's appearance changed the application's palette.
        QApplication::setPalette(palette_);
        OverlaySymbolImages::purge();
        OverlayThemeCache::purge();
    }

    void run(const std::string& sceneJson, std::vector<std::string> options = {}) {
        folder_.write("scene.json", sceneJson);
        // The scene names the shipped preview pictures by absolute path.
        MarketingMockup::Dependencies d;
        auto overlay = makeQtMockupOverlay(screens_);
        overlay_ = std::static_pointer_cast<PanelControllerMockupOverlay>(overlay);
        d.overlay = overlay;
        d.system = std::make_shared<QtMockupWorldSystem>(std::vector<std::string>{});
        d.systemAppearance = OverlayAppearanceEnvironment::forAppearance(
            appearance_->currentAppearance(), *appearance_);
        d.mainDisplayBounds = screens_->mainScreen()->frame;
        d.currentDirectory = folder_.path();
        d.home = folder_.path();
        d.output.standardOutput = [this](std::string_view line) { out_.emplace_back(line); };
        d.output.standardError = [this](std::string_view line) { err_.emplace_back(line); };
        d.output.exitProcess = [this](int status) { exitStatus_ = exitStatus_.value_or(status); };
        mockup_ = std::make_shared<MarketingMockup>(std::move(d));
        std::vector<std::string> arguments{"vorsett", "--mockup", "scene.json"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ModeCompletion completion([this] { ++completions_; });
        runtime_->mainQueue()->async(
            [this, arguments, completion] { mockup_->run(arguments, completion); });
        runtime_->runUntilIdle();
    }

    // Lets the window system and the main queue take turns, a sixtieth of a
    // second of virtual time each, until `done` holds (or a generous bound
    // of turns has passed, so a fault fails rather than hangs).
    template <class Done>
    bool pumpUntil(Done done) {
        for (int turn = 0; turn < 600 && !done(); ++turn) {
            QApplication::processEvents();
            runtime_->advance(1.0 / 60);
        }
        return done();
    }

    QtPanelSurface& primary() const {
        return static_cast<QtPanelSurface&>(*overlay_->controller()->primarySurface());
    }

    // The written PNG laid over the plain desktop.
    QImage flattened(const std::filesystem::path& file) const {
        QImage written(QString::fromStdString(file.string()), "PNG");
        QImage image(written.size(), QImage::Format_RGB32);
        image.fill(toQColor(plainDesktop));
        QPainter painter(&image);
        painter.drawImage(0, 0, written);
        return image;
    }
    // The pixel of `image` (panel pixels) at a point of the content view.
    Color at(const QImage& image, double x, double y) const {
        const QPoint inPanel = primary().view().mapTo(
            &primary().panel(), QPoint(static_cast<int>(std::floor(x)), static_cast<int>(y)));
        return fromQColor(QColor(image.pixel(inPanel)));
    }

    std::string showcasePath(const std::string& picture) const {
        return (resourcesDirectory() / "scenes" / "previews" / picture).string();
    }

    QPalette palette_;
    std::shared_ptr<VirtualRuntime> runtime_ = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installRuntime_{runtime_};
    std::shared_ptr<QtScreens> screens_ = std::make_shared<QtScreens>();
    ScopedInstall<Screens> installScreens_{screens_};
    std::shared_ptr<QtSystemAppearance> appearance_ = std::make_shared<QtSystemAppearance>();
    ScopedInstall<SystemAppearance> installAppearance_{appearance_};
    std::unique_ptr<QtMockupHostPorts> ports_;
    test::TemporaryFolder folder_;

    std::shared_ptr<MarketingMockup> mockup_;
    std::shared_ptr<PanelControllerMockupOverlay> overlay_;
    std::vector<std::string> out_;
    std::vector<std::string> err_;
    std::optional<int> exitStatus_;
    int completions_ = 0;
};

TEST_F(QtMockupOverlayTest, WritesThePngOfTheOverlayAsTheThemePaintsIt) {
    run(R"({"appearance": "light", "theme": "mist", "density": "comfortable", "selected": 1,
      "windows": [
        {"app": "org.example.Editor", "name": "Editor", "title": "switcher.cpp",
         "preview": ")" +
            showcasePath("editor.png") + R"("},
        {"app": "org.example.Files", "name": "Files", "title": "Downloads",
         "preview": ")" +
            showcasePath("files.png") + R"("},
        {"app": "org.example.Notes", "name": "Notes", "title": "Groceries", "state": "minimized"}]})",
        {"--output", "~/overlay.png"});
    ASSERT_TRUE(pumpUntil([&] { return completions_ > 0 || exitStatus_; }));
    ASSERT_TRUE(err_.empty()) << err_.front();
    EXPECT_EQ(out_, std::vector<std::string>{"Wrote ~/overlay.png"});
    EXPECT_FALSE(exitStatus_);

    const QImage image = flattened(folder_.path() / "overlay.png");
    ASSERT_EQ(image.size(), primary().panel().size() * primary().panel().devicePixelRatio());
    const auto& model = primary().view().viewModel();
    ASSERT_TRUE(model);
    ASSERT_EQ(model->selectedIndex, 1);
    const OverlayThemeTokens tokens =
        OverlayThemeCache::tokens(OverlayTheme::mist, *model->appearanceEnvironment);

    // The selected row carries the selection fill over what the panel shows
    // under an unselected row.
    const Rect list = primary().view().listRect();
    const Rect selected = model->rowFrame(1, list);
    const Rect other = model->rowFrame(2, list);
    const Color under = at(image, other.minX() + 3, other.midY());
    const Color selection = at(image, selected.minX() + 3, selected.midY());
    EXPECT_TRUE(near(selection, compositedColor(tokens.selectionFill, under), compositeTolerance))
        << "selection " << describe(selection) << " over " << describe(under);

    // The highlighted window's own picture in the preview column: the title
    // bar of the drawn file manager window.
    const Rect preview = previewImageFrame(*model);
    const Color titleBar = at(image, preview.midX(), preview.minY() + preview.height() * 0.04);
    EXPECT_TRUE(near(titleBar, Color::rgb8(238, 238, 238), compositeTolerance))
        << describe(titleBar);
}

TEST_F(QtMockupOverlayTest, WithoutPreviewsTheRowsShowTheirStateChips) {
    run(R"({"appearance": "dark", "theme": "native", "previews": false,
      "nativeColorTable": ")" +
            (resourcesDirectory() / "scenes" / "native-colors.json").string() + R"(",
      "windows": [
        {"app": "org.example.Editor", "title": "notes.md", "state": "fullscreen"},
        {"app": "org.example.Files", "title": "Photos", "state": "minimized"}]})",
        {"--output", "~/chips.png"});
    ASSERT_TRUE(pumpUntil([&] { return completions_ > 0 || exitStatus_; }));
    ASSERT_TRUE(err_.empty()) << err_.front();
    const QImage image = flattened(folder_.path() / "chips.png");
    const std::vector<StatusToolTip>& chips = primary().view().statusToolTips();
    ASSERT_FALSE(chips.empty());
    // The chip's glyph is drawn in the image: it differs from the row's
    // background at the chip's left edge.
    const Rect chip = chips.front().rect;
    const Color background = at(image, chip.minX() - 6, chip.midY());
    int ink = 0;
    for (double y = chip.minY(); y < chip.maxY(); ++y) {
        for (double x = chip.minX(); x < chip.maxX(); ++x) {
            ink += !near(at(image, x, y), background, 24.0 / 255);
        }
    }
    EXPECT_GT(ink, 4) << chips.front().text;
}

TEST_F(QtMockupOverlayTest, EscapeInThePanelEndsAnInteractiveRun) {
    run(R"({"windows": [{"app": "org.example.Editor", "title": "a"},
                        {"app": "org.example.Files", "title": "b"}]})");
    ASSERT_TRUE(pumpUntil([&] { return !out_.empty(); }));
    EXPECT_EQ(out_[0], "Mockup overlay is window " + std::to_string(primary().panel().winId()) +
                           ". Press Escape to close.");
    ASSERT_TRUE(primary().panel().isVisible());
    EXPECT_EQ(completions_, 0);

    // The key reaches the panel's window as the window system delivers it.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QGuiApplication::sendEvent(primary().panel().windowHandle(), &escape);
    ASSERT_TRUE(pumpUntil([&] { return completions_ > 0; }));
    EXPECT_EQ(completions_, 1);
    EXPECT_FALSE(primary().panel().isVisible());
    EXPECT_FALSE(exitStatus_);
}

}  // namespace
}  // namespace vorsett
