#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "control/PanelSurface.h"
#include "platform/Runtime.h"

namespace vorsett {

class SwitcherPanel;

// The display link of one panel on the Qt host, which has no frame callback
// of the screen for widget windows. It ticks on the main queue at the
// refresh rate of the panel's screen and reports a frame only while the
// window system shows the panel (its window is exposed), so the first report
// after a panel is ordered in comes once it has been mapped and drawn.
class QtPanelDisplayLink final : public PanelDisplayLink,
                                 public std::enable_shared_from_this<QtPanelDisplayLink> {
  public:
    // A running link; none when the panel lies on no screen.
    static std::shared_ptr<QtPanelDisplayLink> make(SwitcherPanel& panel,
                                                    std::function<void()> onFrame);
    ~QtPanelDisplayLink() override;

    void invalidate() override;
    bool isValid() const { return timer_ != nullptr; }
    // Seconds between two ticks.
    double interval() const { return interval_; }

  private:
    QtPanelDisplayLink(SwitcherPanel& panel, std::function<void()> onFrame, double interval);
    void tick();

    QPointer<SwitcherPanel> panel_;
    std::function<void()> onFrame_;
    double interval_;
    std::shared_ptr<RepeatingTimer> timer_;
};

}  // namespace vorsett
