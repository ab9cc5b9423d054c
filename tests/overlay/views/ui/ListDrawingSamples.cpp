#include "overlay/views/ui/ListDrawingSamples.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "overlay/theme/OverlayThemeCache.h"
#include "overlay/views/ListRowPresentations.h"
#include "overlay/views/SwitcherSessionContent.h"
#include "platform/KeyEvent.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtTextMeasurer.h"
#include "platform/qt/SvgSymbolImageSource.h"
#include "switching/SwitchSession.h"

namespace vorsett::test {

namespace {

// Application icons are drawn on a 1024 canvas with the artwork in the
// middle 824, as the list expects of them.
constexpr double iconArtworkFraction = 824.0 / 1024.0;

std::shared_ptr<const Image> drawIcon(std::uint32_t rgb, char letter) {
    constexpr int side = 128;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const double inset = side * (1 - iconArtworkFraction) / 2;
    const QRectF tile(inset, inset, side - 2 * inset, side - 2 * inset);
    const QColor base = QColor::fromRgb(rgb);
    QLinearGradient gradient(tile.topLeft(), tile.bottomLeft());
    gradient.setColorAt(0, base.lighter(125));
    gradient.setColorAt(1, base.darker(110));
    QPainterPath path;
    path.addRoundedRect(tile, tile.width() * 0.225, tile.width() * 0.225);
    painter.fillPath(path, gradient);
    QFont font = toQFont(Font::system(30, FontWeight::bold));
    font.setPixelSize(58);
    painter.setFont(font);
    painter.setPen(QColor(255, 255, 255, 235));
    painter.drawText(tile, Qt::AlignCenter, QString(QChar(letter)));
    painter.end();
    image.setDevicePixelRatio(2);
    return imageFromQImage(image);
}

// A made-up window capture: a title bar and a page of coloured blocks.
std::shared_ptr<const Image> drawPreview() {
    QImage image(960, 600, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(250, 250, 252));
    QPainter painter(&image);
    painter.fillRect(QRectF(0, 0, 960, 56), QColor(232, 234, 238));
    const QColor dots[] = {QColor(255, 95, 87), QColor(254, 188, 46), QColor(40, 200, 64)};
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(dots[i]);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF(30 + 26 * i, 28), 9, 9);
    }
    painter.fillRect(QRectF(0, 56, 220, 544), QColor(241, 243, 246));
    for (int i = 0; i < 9; ++i) {
        painter.fillRect(QRectF(24, 90 + 46 * i, 150 - (i % 3) * 30, 16), QColor(200, 206, 214));
    }
    for (int i = 0; i < 12; ++i) {
        const QColor ink = i % 4 == 0 ? QColor(64, 120, 220) : QColor(120, 128, 140);
        painter.fillRect(QRectF(260, 100 + 38 * i, 560 - (i * 53) % 240, 14), ink);
    }
    painter.end();
    image.setDevicePixelRatio(2);
    return imageFromQImage(image);
}

WindowModel drawnWindow(std::int32_t pid, std::uint32_t number, std::string title, std::string name,
                        std::string bundle, IconHandle icon) {
    WindowModel w;
    w.identity = WindowIdentity{pid, number, std::nullopt};
    w.title = std::move(title);
    w.applicationName = std::move(name);
    w.applicationBundleIdentifier = std::move(bundle);
    w.applicationIcon = icon;
    w.captureWindowIdentifier = number;
    w.allowsPreviewCapture = true;
    return w;
}

WindowModel drawnTab(const WindowModel& host, std::uint64_t tab, std::string title,
                     std::int64_t order) {
    WindowModel w = host;
    w.identity =
        WindowIdentity{host.identity.processIdentifier, host.identity.windowIdentifier, tab};
    w.title = std::move(title);
    w.destinationKind = WindowDestinationKind::nestedTab;
    w.parentIdentity = host.identity;
    w.containerIdentity = host.identity;
    w.containerTitle = host.title;
    w.childOrder = order;
    w.isFrontTab = order == 0;
    return w;
}

}  // namespace

// ---- Icons ------------------------------------------------------------------------------

IconHandle SampleIcons::icon(const std::string& bundleIdentifier, std::uint32_t rgb, char letter) {
    auto known = byBundle_.find(bundleIdentifier);
    if (known != byBundle_.end()) {
        return known->second;
    }
    auto image = drawIcon(rgb, letter);
    const IconHandle handle{image->id()};
    images_[image->id()] = image;
    byBundle_[bundleIdentifier] = handle;
    return handle;
}

std::shared_ptr<const Image> SampleIcons::image(const IconHandle& handle) const {
    auto found = images_.find(handle.imageIdentifier);
    return found == images_.end() ? nullptr : found->second;
}

SwitcherListIcons SampleIcons::listIcons() const {
    SwitcherListIcons icons;
    icons.image = [this](const IconHandle& handle) { return image(handle); };
    icons.ghostColor = [](const Image& image, bool) {
        double r = 0, g = 0, b = 0, a = 0;
        for (std::uint32_t pixel : image.pixels()) {
            a += (pixel >> 24) & 0xFF;
            r += (pixel >> 16) & 0xFF;
            g += (pixel >> 8) & 0xFF;
            b += pixel & 0xFF;
        }
        if (a <= 0) {
            return Color::black(0.55);
        }
        return Color{r / a, g / a, b / a, 0.55};
    };
    return icons;
}

// ---- World --------------------------------------------------------------------------------

SampleWorld::SampleWorld()
    : runtime_(std::make_shared<VirtualRuntime>()),
      installRuntime_(runtime_),
      desktop_(SimulatedDesktop::make(runtime_)),
      installation_(desktop_->install()),
      measurer_(std::make_shared<QtTextMeasurer>()),
      symbols_(std::make_shared<SvgSymbolImageSource>()),
      appearance_(std::make_shared<StandardSystemAppearance>()),
      preview_(drawPreview()) {}

SampleWorld::~SampleWorld() = default;

void SampleWorld::onMain(const std::function<void()>& work) {
    runtime_->mainQueue()->async(work);
    runtime_->runUntilIdle();
}

namespace {

struct Workday {
    WindowModel editor1, editor2, browser, terminal, build, logs, chat, files, notes;
    InstalledApplication music;
};

Workday makeWorkday(SampleIcons& icons, SimulatedDesktop& desktop) {
    const IconHandle editor = icons.icon("org.example.Editor", 0x2F6FDE, 'E');
    const IconHandle browser = icons.icon("org.example.Browser", 0xE8793A, 'B');
    const IconHandle terminal = icons.icon("org.example.Terminal", 0x2E3440, '>');
    const IconHandle chat = icons.icon("org.example.Chat", 0x7C4DDB, 'C');
    const IconHandle files = icons.icon("org.example.Files", 0x3AA0D8, 'F');
    const IconHandle notes = icons.icon("org.example.Notes", 0xE9B526, 'N');
    const IconHandle music = icons.icon("org.example.Music", 0xE2445C, 'M');
    const struct {
        std::int32_t pid;
        const char* bundle;
        const char* name;
        IconHandle icon;
        bool hidden;
    } applications[] = {
        {101, "org.example.Editor", "Editor", editor, false},
        {102, "org.example.Browser", "Browser", browser, false},
        {103, "org.example.Terminal", "Terminal", terminal, false},
        {104, "org.example.Chat", "Chat", chat, false},
        {105, "org.example.Files", "Files", files, false},
        {106, "org.example.Notes", "Notes", notes, false},
        {107, "org.example.Music", "Music", music, true},
    };
    for (const auto& a : applications) {
        ApplicationSpec spec;
        spec.bundleIdentifier = a.bundle;
        spec.name = a.name;
        spec.processIdentifier = a.pid;
        spec.icon = a.icon;
        spec.hidden = a.hidden;
        desktop.addApplication(spec);
    }
    Workday w;
    w.editor1 =
        drawnWindow(101, 11, "switcher.cpp — vorsett", "Editor", "org.example.Editor", editor);
    w.editor2 = drawnWindow(101, 12, "notes.md — design", "Editor", "org.example.Editor", editor);
    w.browser = drawnWindow(102, 21, "Release notes", "Browser", "org.example.Browser", browser);
    w.browser.profile = WindowProfile{"Private", std::string("sunglasses.fill"), true};
    w.terminal =
        drawnWindow(103, 31, "~/src/vorsett", "Terminal", "org.example.Terminal", terminal);
    w.build = drawnTab(w.terminal, 1, "build", 0);
    w.logs = drawnTab(w.terminal, 2, "logs", 1);
    w.chat = drawnWindow(104, 41, "general", "Chat", "org.example.Chat", chat);
    w.chat.workspaceIcon = icons.image(icons.icon("org.example.Chat.Design", 0x16A085, 'D'));
    w.files = drawnWindow(105, 51, "Pictures", "Files", "org.example.Files", files);
    w.files.state = WindowState::minimized();
    w.notes = drawnWindow(106, 61, "Groceries", "Notes", "org.example.Notes", notes);
    w.notes.state = WindowState(WindowState::otherSpaceBit | WindowState::fullscreenBit);
    w.music = InstalledApplication("Music", "/apps/Music.desktop", "/apps/Music.desktop", music,
                                   std::string("org.example.Music"), 107,
                                   WindowState(WindowState::hiddenBit));
    return w;
}

}  // namespace

void SampleWorld::finish(SwitcherContentViewModel& model, OverlayTheme theme, Density density,
                         bool dark, bool previewColumn, bool increaseContrast) {
    model.theme = theme;
    model.density = density;
    model.geometry = ResolvedOverlayGeometry::resolved(OverlayGeometry{}, density);
    model.previewsEnabled = previewColumn;
    model.showsPreviewColumn = previewColumn;
    if (previewColumn) {
        model.previewImage = preview_;
        model.previewSnapshotAge = 40;
    }
    model.showsNumberShortcuts = true;
    model.overlaySearchShortcut = KeyboardShortcut(3, ModifierFlags::command, "F");
    model.hasAssignedApplicationKeys = true;
    model.assignedApplicationKeyLabels = {"T"};
    OverlayAppearanceEnvironment environment;
    environment.isDark = dark;
    environment.increaseContrast = increaseContrast;
    model.appearanceEnvironment = environment;
}

SwitcherContentViewModel SampleWorld::workdayModel(OverlayTheme theme, Density density, bool dark,
                                                   bool previewColumn, bool increaseContrast,
                                                   std::optional<int> hoveredIndex) {
    const Workday w = makeWorkday(icons_, *desktop_);
    SwitchSession::Inputs inputs;
    inputs.windows = makeWindowRecords(
        {w.editor1, w.browser, w.terminal, w.build, w.logs, w.chat, w.editor2, w.files, w.notes});
    inputs.runningApplications = {w.music};
    inputs.collapsedBundleIdentifiers = {"org.example.Editor"};
    auto session = SwitchSession::make(std::move(inputs));
    SwitcherContentViewModel model;
    model.applicationKeyLabels = {{"org.example.Terminal", "T"}};
    session->setSelectedIndex(1);
    session->setHoveredIndex(hoveredIndex);
    SwitcherSessionContent::read(*session).applyTo(model);
    finish(model, theme, density, dark, previewColumn, increaseContrast);
    return model;
}

SwitcherContentViewModel SampleWorld::tabTreeModel(OverlayTheme theme, bool dark,
                                                   bool previewColumn) {
    const IconHandle icon = icons_.icon("org.example.Browser", 0xE8793A, 'B');
    WindowModel first =
        drawnWindow(102, 21, "Release notes", "Browser", "org.example.Browser", icon);
    WindowModel second =
        drawnWindow(102, 22, "Team calendar", "Browser", "org.example.Browser", icon);
    const WindowModel terminal =
        drawnWindow(103, 31, "~/src/vorsett", "Terminal", "org.example.Terminal",
                    icons_.icon("org.example.Terminal", 0x2E3440, '>'));
    SwitchSession::Inputs inputs;
    inputs.windows = makeWindowRecords(
        {first, drawnTab(first, 1, "Release notes", 0), drawnTab(first, 2, "Changelog", 1),
         drawnTab(first, 3, "Build dashboard", 2), second, drawnTab(second, 4, "Team calendar", 0),
         drawnTab(second, 5, "Standup notes", 1), terminal});
    inputs.collapsedBundleIdentifiers = {"org.example.Browser"};
    auto session = SwitchSession::make(std::move(inputs));
    session->setSelectedIndex(0);
    session->enterHighlightedScope();
    session->setSelectedIndex(1);
    SwitcherContentViewModel model;
    SwitcherSessionContent::read(*session).applyTo(model);
    finish(model, theme, Density::compact, dark, previewColumn, false);
    return model;
}

SwitcherContentViewModel SampleWorld::searchModel(OverlayTheme theme, bool dark,
                                                  const std::string& query) {
    const Workday w = makeWorkday(icons_, *desktop_);
    SwitchSession::Inputs inputs;
    inputs.windows = makeWindowRecords(
        {w.editor1, w.browser, w.terminal, w.build, w.logs, w.chat, w.editor2, w.files, w.notes});
    inputs.runningApplications = {w.music};
    auto session = SwitchSession::make(std::move(inputs));
    session->beginSearch();
    session->setSearchQuery(query);
    SwitcherContentViewModel model;
    SwitcherSessionContent::read(*session).applyTo(model);
    finish(model, theme, Density::compact, dark, true, false);
    return model;
}

// ---- Rendering ----------------------------------------------------------------------------

SwitcherListDrawingInput drawingInput(const SwitcherContentViewModel& model,
                                      const SwitcherListIcons& icons, double scale) {
    SwitcherListDrawingInput input;
    input.model = &model;
    input.environment = model.appearanceEnvironment.value_or(OverlayAppearanceEnvironment{});
    input.tokens = OverlayThemeCache::tokens(model.theme, input.environment);
    input.shortcutColumnWidth = model.shortcutColumnWidth(input.environment.increaseContrast);
    ListRowPresentations rows;
    rows.rebuild(model);
    input.contextColumnWidth = rows.contextColumnWidth();
    const Size panel = model.overlayLayout().panelSize();
    input.bounds = Rect{0, 0, panel.width, panel.height};
    input.backingScale = scale;
    input.icons = icons;
    return input;
}

QImage renderList(const SwitcherContentViewModel& model, const SwitcherListIcons& icons,
                  double scale, const Color& backdrop, const QRegion& dirty) {
    SwitcherListDrawingInput input = drawingInput(model, icons, scale);
    input.dirtyRegion = dirty;
    QImage image(static_cast<int>(std::ceil(input.bounds.width() * scale)),
                 static_cast<int>(std::ceil(input.bounds.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(toQColor(backdrop));
    QPainter painter(&image);
    SwitcherListPainter(painter, input).drawPass();
    painter.end();
    return image;
}

}  // namespace vorsett::test
