#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/Accessibility.h"
#include "platform/PrivateFunctions.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// The undocumented window-server functions the switcher needs: the window number of an
// accessibility window, making one window of another process front and key, and the
// system's symbolic hot keys. Each may be missing; the operations then answer as
// unavailable and every caller has a fallback.
class PrivateAPIBridge {
  public:
    // The bridge over the installed private functions, resolved once per installation on
    // first use and never changed afterwards. The program installs one implementation for
    // its whole run; a test that installs another gets a bridge over that one.
    static std::shared_ptr<const PrivateAPIBridge> shared();

    explicit PrivateAPIBridge(PrivateFunctionTable functions);

    // Nothing when the function is missing, fails or gives window number 0.
    std::optional<WindowNumber> windowID(const AXElement& element) const;

    bool makeWindowFrontAndKey(ProcessIdentifier processIdentifier, WindowNumber windowID) const;

    // The event record that makes a window key once its process is in front.
    static EventRecordBytes makeKeyEventRecord(WindowNumber windowID);

    // The symbolic hot-key functions are called directly by their users.
    const PrivateFunctionTable functions;
};

}  // namespace vorsett
