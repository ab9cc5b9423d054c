#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/x11/AtspiAccessibility.h"
#include "support/desktop/ChildProcess.h"

namespace vorsett::test {

// The tests' own port on the session's accessibility bus. The bus starts its
// registry on the first call made to it, and on a busy machine that can take
// longer than the call's time limit; a port that found no registry is dropped
// and made again until one answers or the wait ends. When none answered, the
// last port made (without tabs) and its reason in `whyNot`.
inline std::shared_ptr<AtspiAccessibility> accessibilityPortOnTheBus(
    const std::shared_ptr<X11Connection>& connection, const std::function<Runtime&()>& runtime,
    const std::shared_ptr<X11EventHub>& events, std::string& whyNot) {
    std::shared_ptr<AtspiAccessibility> port;
    ChildProcess::waitFor([&] {
        port.reset();
        whyNot.clear();
        port = AtspiAccessibility::make(connection, runtime, events, whyNot);
        return port->tabsAvailable();
    });
    return port;
}

}  // namespace vorsett::test
