#pragma once

#include <memory>

#include "modes/MarketingMockup.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/ImageScaler.h"
#include "platform/Installed.h"
#include "platform/KeyboardLayout.h"
#include "platform/Screens.h"
#include "platform/SymbolImageSource.h"
#include "platform/TextMeasurer.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace vorsett {

// The services the overlay draws and runs with on the Qt host, installed for
// the lifetime of the object: Qt's text measuring, image scaling and symbol
// images, the fixed US key labels of a made-up desktop, and a workspace and
// window server in which no real application or window exists. Make it after the Qt application.
class QtMockupHostPorts {
  public:
    QtMockupHostPorts();

  private:
    ScopedInstall<TextMeasurer> textMeasurer_;
    ScopedInstall<SymbolImageSource> symbols_;
    ScopedInstall<ImageScaler> imageScaler_;
    ScopedInstall<KeyboardLayout> keyboardLayout_;
    ScopedInstall<Workspace> workspace_;
    ScopedInstall<WindowServer> windowServer_;
    // A mock-up speaks to no desktop's screen reader; what the overlay would
    // announce is kept instead.
    ScopedInstall<AccessibilityAnnouncer> announcer_;
};

// The mock-up's overlay on Qt panels: the panel controller's frameless
// windows on `screens`, Escape in the panel closing it, the application's
// palette following the scene's appearance, and the capture drawing the
// primary panel's widgets into a PNG. Main queue (the GUI thread).
std::shared_ptr<MockupOverlay> makeQtMockupOverlay(std::shared_ptr<Screens> screens);

}  // namespace vorsett
