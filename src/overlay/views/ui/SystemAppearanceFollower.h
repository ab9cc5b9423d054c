#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "platform/SystemAppearance.h"

namespace vorsett {

// The appearance a view draws in. A window that forces an appearance sets
// its palette's window colour, and then that palette decides; otherwise the
// view follows the installed system appearance (the palette when none is
// installed).
AppearanceName effectiveAppearance(const QWidget& view);

// The theme environment of a view's effective appearance. Without an
// installed system appearance only the darkness is known; the rest keeps its
// defaults.
OverlayAppearanceEnvironment effectiveEnvironment(const QWidget& view);

// Hears the installed system appearance's change notices on behalf of one
// view and calls `changed` on the main queue, once for each change: a
// notice that leaves the appearance, the display options and the colours as
// they were when `changed` last ran (the second notice of one change, or a
// change undone before it reached the view) is dropped. Notices from other
// queues are handed to the main queue. Nothing is
// heard when no system appearance is installed, or once the view is gone.
class SystemAppearanceFollower {
  public:
    SystemAppearanceFollower(QWidget* view, std::function<void()> changed);
    ~SystemAppearanceFollower();

    SystemAppearanceFollower(const SystemAppearanceFollower&) = delete;
    SystemAppearanceFollower& operator=(const SystemAppearanceFollower&) = delete;

  private:
    struct State;

    std::shared_ptr<SystemAppearance> system_;
    std::shared_ptr<State> state_;
    std::uint64_t token_ = 0;
};

}  // namespace vorsett
