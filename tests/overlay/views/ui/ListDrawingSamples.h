#pragma once

#include <QImage>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "overlay/views/SwitcherContentViewModel.h"
#include "overlay/views/ui/SwitcherListPainter.h"
#include "platform/Image.h"
#include "platform/Installed.h"
#include "platform/Runtime.h"
#include "platform/SymbolImageSource.h"
#include "platform/SystemAppearance.h"
#include "platform/TextMeasurer.h"
#include "platform/VirtualRuntime.h"
#include "platform/sim/SimulatedDesktop.h"
#include "settings/OverlayTheme.h"

namespace vorsett::test {

// Application icons drawn for the samples: a coloured tile with a letter,
// with the margin real application icons carry around their artwork.
class SampleIcons {
  public:
    // The icon of an application, made on first request.
    IconHandle icon(const std::string& bundleIdentifier, std::uint32_t rgb, char letter);
    std::shared_ptr<const Image> image(const IconHandle& handle) const;
    // What the content view would supply: the images, and a ghost colour that
    // is the icon's coverage-weighted average at the plain display alpha.
    SwitcherListIcons listIcons() const;

  private:
    std::map<std::uint64_t, std::shared_ptr<const Image>> images_;
    std::map<std::string, IconHandle> byBundle_;
};

// The ports the samples need: a virtual runtime, the simulated desktop,
// Qt's text measurer, the program's own symbol drawings and a fixed system
// palette. Needs the Qt application object.
class SampleWorld {
  public:
    SampleWorld();
    ~SampleWorld();

    SampleIcons& icons() { return icons_; }
    // Runs `work` on the main queue, as the program runs its drawing.
    void onMain(const std::function<void()>& work);

    // The switcher opened over a working day: a collapsed editor with two
    // windows, a browser window of a private profile, a terminal with tabs,
    // a chat workspace, a minimized and an off-Space window, and a running
    // application without windows. Row 1 is selected.
    SwitcherContentViewModel workdayModel(OverlayTheme theme, Density density, bool dark,
                                          bool previewColumn, bool increaseContrast = false,
                                          std::optional<int> hoveredIndex = std::nullopt);
    // The browser's application scope shown as a tree of its windows' tabs.
    SwitcherContentViewModel tabTreeModel(OverlayTheme theme, bool dark, bool previewColumn);
    // A search for `query` over the working day (no match gives the empty state).
    SwitcherContentViewModel searchModel(OverlayTheme theme, bool dark, const std::string& query);

  private:
    void finish(SwitcherContentViewModel& model, OverlayTheme theme, Density density, bool dark,
                bool previewColumn, bool increaseContrast);

    std::shared_ptr<VirtualRuntime> runtime_;
    ScopedInstall<Runtime> installRuntime_;
    std::shared_ptr<SimulatedDesktop> desktop_;
    std::unique_ptr<SimulatedDesktop::Installation> installation_;
    ScopedInstall<TextMeasurer> measurer_;
    ScopedInstall<SymbolImageSource> symbols_;
    ScopedInstall<SystemAppearance> appearance_;
    SampleIcons icons_;
    std::shared_ptr<const Image> preview_;
};

// One pass of the list painter over `model` into a panel-sized image at
// `scale`, on an opaque `backdrop`. The shortcut and context column widths
// are derived from the model as the content view derives them.
QImage renderList(const SwitcherContentViewModel& model, const SwitcherListIcons& icons,
                  double scale, const Color& backdrop, const QRegion& dirty = QRegion());

// The drawing input the content view would build for `model`.
SwitcherListDrawingInput drawingInput(const SwitcherContentViewModel& model,
                                      const SwitcherListIcons& icons, double scale);

}  // namespace vorsett::test
