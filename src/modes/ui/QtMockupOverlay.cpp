#include "modes/ui/QtMockupOverlay.h"

#include <QApplication>
#include <QKeyEvent>
#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QWidget>
#include <utility>

#include "control/ui/QtOverlayEventMonitors.h"
#include "control/ui/QtPanelSurface.h"
#include "control/ui/SwitcherPanel.h"
#include "modes/MockupWindowServer.h"
#include "modes/MockupWorkspace.h"
#include "modes/PanelControllerMockupOverlay.h"
#include "modes/ui/MockupWidgetCapture.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/qt/QtConversions.h"
#include "platform/qt/QtImageScaler.h"
#include "platform/qt/QtTextMeasurer.h"
#include "platform/qt/SvgSymbolImageSource.h"

namespace vorsett {

namespace {

// Without the resident program's key interceptor nothing else watches the
// keyboard, so Escape pressed anywhere in the panel (the list or the search
// field) closes the overlay here. It is taken before the widgets see it.
class CancelKeyFilter final : public QObject {
  public:
    CancelKeyFilter(QWidget* panel, std::function<void()> cancel)
        : QObject(panel), panel_(panel), cancel_(std::move(cancel)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape || !inPanel(watched)) {
            return false;
        }
        // Run from a copy: closing may end the run and with it this filter.
        std::function<void()> cancel = cancel_;
        cancel();
        return true;
    }

  private:
    bool inPanel(QObject* watched) const {
        if (panel_.isNull()) {
            return false;
        }
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            return widget->window() == panel_.data();
        }
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            return window == panel_->windowHandle();
        }
        return false;
    }

    QPointer<QWidget> panel_;
    std::function<void()> cancel_;
};

QtPanelSurface* qtSurface(PanelSurface& surface) {
    return dynamic_cast<QtPanelSurface*>(&surface);
}

}  // namespace

QtMockupHostPorts::QtMockupHostPorts()
    : textMeasurer_(std::make_shared<QtTextMeasurer>()),
      symbols_(std::make_shared<SvgSymbolImageSource>()),
      imageScaler_(std::make_shared<QtImageScaler>()),
      keyboardLayout_(std::make_shared<AnsiKeyboardLayout>()),
      workspace_(std::make_shared<MockupWorkspace>()),
      windowServer_(std::make_shared<MockupWindowServer>()),
      announcer_(std::make_shared<RecordingAccessibilityAnnouncer>()) {}

std::shared_ptr<MockupOverlay> makeQtMockupOverlay(std::shared_ptr<Screens> screens) {
    PanelControllerMockupOverlay::Host host;
    host.surfaceFactory = [](const MockupContent& content) {
        // The icon handles of the made-up applications stand for images the
        // world already holds.
        auto images = content.iconImages;
        return std::make_shared<QtPanelSurfaceFactory>(
            [images = std::move(images)](const IconHandle& icon) -> std::shared_ptr<const Image> {
                auto found = images.find(icon.imageIdentifier);
                return found != images.end() ? found->second : nullptr;
            });
    };
    host.screens = std::move(screens);
    host.eventMonitors = std::make_shared<QtOverlayEventMonitors>();
    host.applyApplicationAppearance = [](MockupScene::Appearance appearance) {
        QApplication::setPalette(paletteOfSystemColors(
            appearance == MockupScene::Appearance::dark ? StandardSystemAppearance::darkColors()
                                                        : StandardSystemAppearance::lightColors()));
    };
    host.connectCancelKey = [](PanelSurface& primary, std::function<void()> cancel) {
        if (QtPanelSurface* surface = qtSurface(primary)) {
            qApp->installEventFilter(new CancelKeyFilter(&surface->panel(), std::move(cancel)));
        }
    };
    host.capture = [](PanelSurface& primary, const std::filesystem::path& file) {
        QtPanelSurface* surface = qtSurface(primary);
        return captureWidgetToPng(surface ? &surface->panel() : nullptr, file);
    };
    return std::make_shared<PanelControllerMockupOverlay>(std::move(host));
}

}  // namespace vorsett
