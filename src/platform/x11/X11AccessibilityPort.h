#pragma once

#include "platform/Accessibility.h"

namespace vorsett {

// What the X11 desktop's accessibility ports share. Any client of the X
// server may read and raise the windows it manages and read the accessibility
// bus, so the process is always trusted and nothing prompts; and an observer
// is made only with a callback to deliver to.
class X11AccessibilityPort : public Accessibility {
  public:
    bool isProcessTrusted() final { return true; }
    bool isProcessTrustedWithPrompt(bool) final { return true; }

    AXObserverResult createObserver(ProcessIdentifier processIdentifier,
                                    AXObserverCallback callback) final {
        if (!callback) {
            return {AXError::failure, nullptr};
        }
        return makeObserver(processIdentifier, std::move(callback));
    }

  protected:
    // The port's own observer of `processIdentifier`; `callback` is set.
    virtual AXObserverResult makeObserver(ProcessIdentifier processIdentifier,
                                          AXObserverCallback callback) = 0;
};

}  // namespace vorsett
