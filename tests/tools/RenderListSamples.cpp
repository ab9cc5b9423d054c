// Writes rendered images of the overlay list for a look by eye:
//   vorsett_list_renders <output folder>
// Each sample session is drawn in both themes, both densities, light and
// dark, with and without the preview column. The list itself is the list
// painter's pass; the layers the content view places around it (backdrop,
// lifted row, preview image, the pill's glyph) and the chrome are added here
// so the image reads as the whole panel.

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/views/ListRowDrawing.h"
#include "overlay/views/PreviewColumn.h"
#include "overlay/views/ui/ListDrawingSamples.h"
#include "overlay/views/ui/ListPaintingSupport.h"
#include "overlay/views/ui/OverlayChromeView.h"
#include "platform/qt/QtConversions.h"

namespace vorsett::test {
namespace {

constexpr double scale = 2;
constexpr double margin = 28;

void drawBackdrop(QPainter& painter, const QRectF& all, const QRectF& panel,
                  const OverlayThemeTokens& tokens, bool dark) {
    QLinearGradient desktop(all.topLeft(), all.bottomRight());
    desktop.setColorAt(0, dark ? QColor(24, 30, 42) : QColor(142, 164, 192));
    desktop.setColorAt(1, dark ? QColor(44, 52, 68) : QColor(205, 214, 228));
    painter.fillRect(all, desktop);
    QPainterPath shape;
    shape.addRoundedRect(panel, 18, 18);
    for (int i = 6; i > 0; --i) {
        QPainterPath shadow;
        shadow.addRoundedRect(panel.adjusted(-i * 2, -i * 2 + 6, i * 2, i * 2 + 6), 18 + i * 2,
                              18 + i * 2);
        painter.fillPath(shadow, QColor(0, 0, 0, dark ? 16 : 9));
    }
    painter.fillPath(shape, toQColor(tokens.wash.withAlpha(tokens.washOpacity)));
    painter.setPen(QPen(QColor(255, 255, 255, dark ? 30 : 90), 1));
    painter.drawPath(shape);
}

// The lifted layer that marks the highlighted row of a list without the
// preview column in themes that lift it.
void drawLift(QPainter& painter, const SwitcherContentViewModel& model,
              const OverlayThemeTokens& tokens) {
    const WindowModel* window = model.highlightedWindow();
    const std::int64_t index = model.highlightedIndex();
    if (model.showsPreviewColumn || !tokens.liftShadow || index < 0 ||
        index >= static_cast<std::int64_t>(model.targets.size())) {
        return;
    }
    (void)window;
    const Rect lift = model.rowFrame(index, model.overlayLayout().listFrame());
    const double radius = tokens.targetMark == OverlayThemeTokens::TargetMark::tab ? 12 : 8;
    const auto& shadow = *tokens.liftShadow;
    for (int i = static_cast<int>(shadow.radius); i > 0; i -= 2) {
        painter.fillPath(roundedRectPath(Rect{lift.minX() - i / 2.0,
                                              lift.minY() - i / 2.0 - shadow.offset.height,
                                              lift.width() + i, lift.height() + i},
                                         radius + i / 2.0),
                         toQColor(shadow.color.withAlpha(shadow.color.alpha / shadow.radius)));
    }
    painter.fillPath(roundedRectPath(lift, radius), toQColor(tokens.selectionFill));
}

void drawPreviewLayers(QPainter& painter, const SwitcherContentViewModel& model,
                       const OverlayThemeTokens& tokens) {
    if (!model.showsPreviewColumn || model.targets.empty()) {
        return;
    }
    const Rect frame = previewImageFrame(model);
    if (model.previewImage && frame.width() > 0) {
        painter.save();
        QPainterPath clip = roundedRectPath(frame, 8);
        painter.setClipPath(clip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(toQt(frame), toQImage(*model.previewImage));
        painter.restore();
        painter.strokePath(clip, QPen(toQColor(tokens.hairline), 1));
    }
    if (auto pill = makePreviewFooter(model, model.overlayLayout().previewFrame())) {
        if (auto glyph = OverlaySymbolImages::image(pill->symbolName, tokens.secondaryText, 12)) {
            drawImageFitted(painter, *glyph, pill->glyphFrame);
        }
    }
}

// The workspace icons the content view shows as layers over their plates.
void drawWorkspaceIcons(QPainter& painter, const SwitcherContentViewModel& model) {
    const Rect list = model.overlayLayout().listFrame();
    painter.save();
    painter.setClipRect(toQt(list), Qt::IntersectClip);
    for (const VisibleRow& row : model.visibleRows(std::nullopt, list).rows) {
        const WindowModel* window =
            targetWindow(model.targets[static_cast<std::size_t>(row.index)]);
        if (window == nullptr || !window->workspaceIcon ||
            (window->profile && window->profile->symbolName)) {
            continue;
        }
        const IdentityBadgeGeometry badge = identityBadgeGeometry(
            row.rect, row.index == model.highlightedIndex(), model.showsGroupedScopeTree ? 14 : 0);
        const Rect inner = badge.badge.insetBy(1, 1);
        painter.save();
        painter.setClipPath(roundedRectPath(inner, badge.side * 0.22 - 1), Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The sample icons carry the application-icon margin; show the artwork.
        const double side = inner.width() * 1.2427184466019416;
        painter.drawImage(QRectF(inner.midX() - side / 2, inner.midY() - side / 2, side, side),
                          toQImage(*window->workspaceIcon));
        painter.restore();
    }
    painter.restore();
}

QImage composePanel(const SwitcherContentViewModel& model, SampleWorld& world) {
    const SwitcherListIcons icons = world.icons().listIcons();
    const SwitcherListDrawingInput input = drawingInput(model, icons, scale);
    const OverlayThemeTokens tokens = *input.tokens;
    const QRectF panel(margin, margin, input.bounds.width(), input.bounds.height());
    const QRectF all(0, 0, panel.width() + 2 * margin, panel.height() + 2 * margin);
    QImage image(static_cast<int>(all.width() * scale), static_cast<int>(all.height() * scale),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    drawBackdrop(painter, all, panel, tokens, input.environment.isDark);
    painter.translate(margin, margin);
    QPainterPath panelClip;
    panelClip.addRoundedRect(QRectF(0, 0, panel.width(), panel.height()), 18, 18);
    painter.setClipPath(panelClip);
    drawLift(painter, model, tokens);
    {
        SwitcherListPainter list(painter, input);
        list.drawPass();
    }
    drawWorkspaceIcons(painter, model);
    drawPreviewLayers(painter, model, tokens);

    OverlayChromeView chrome;
    chrome.resize(static_cast<int>(panel.width()), static_cast<int>(panel.height()));
    chrome.iconImages = [&world](const IconHandle& handle) { return world.icons().image(handle); };
    chrome.update(model, model.headerPresentation, model.overlayLayout(), std::nullopt);
    chrome.render(&painter, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    painter.end();
    return image;
}

struct Sample {
    std::string name;
    SwitcherContentViewModel model;
};

std::vector<Sample> samples(SampleWorld& world) {
    std::vector<Sample> result;
    for (OverlayTheme theme : {OverlayTheme::mist, OverlayTheme::native}) {
        const std::string themeName = theme == OverlayTheme::mist ? "mist" : "native";
        for (Density density : {Density::compact, Density::comfortable}) {
            const std::string densityName = density == Density::compact ? "compact" : "comfortable";
            for (bool dark : {false, true}) {
                for (bool preview : {true, false}) {
                    result.push_back({"workday-" + themeName + "-" + densityName + "-" +
                                          (dark ? "dark" : "light") +
                                          (preview ? "-preview" : "-list"),
                                      world.workdayModel(theme, density, dark, preview)});
                }
            }
        }
        for (bool dark : {false, true}) {
            const std::string appearance = dark ? "dark" : "light";
            result.push_back({"tabs-tree-" + themeName + "-" + appearance,
                              world.tabTreeModel(theme, dark, false)});
            result.push_back(
                {"search-" + themeName + "-" + appearance, world.searchModel(theme, dark, "o")});
            result.push_back({"search-empty-" + themeName + "-" + appearance,
                              world.searchModel(theme, dark, "zzzz")});
            result.push_back({"hover-" + themeName + "-" + appearance,
                              world.workdayModel(theme, Density::compact, dark, true, false, 4)});
            result.push_back({"contrast-" + themeName + "-" + appearance,
                              world.workdayModel(theme, Density::compact, dark, true, true)});
        }
    }
    return result;
}

}  // namespace
}  // namespace vorsett::test

int main(int argc, char** argv) {
    using namespace vorsett;
    using namespace vorsett::test;
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const std::filesystem::path folder(argv[1]);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    QApplication application(argc, argv);
    SampleWorld world;
    int failures = 0;
    world.onMain([&] {
        for (const Sample& sample : samples(world)) {
            const std::filesystem::path file = folder / (sample.name + ".png");
            const QImage image = composePanel(sample.model, world);
            if (!image.save(QString::fromStdString(file.string()), "PNG")) {
                std::fprintf(stderr, "cannot write %s\n", file.c_str());
                ++failures;
            } else {
                std::printf("%s\n", file.c_str());
            }
        }
    });
    return failures == 0 ? 0 : 1;
}
