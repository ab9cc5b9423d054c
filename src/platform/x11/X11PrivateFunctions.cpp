#include "platform/x11/X11PrivateFunctions.h"

#include "platform/x11/X11Accessibility.h"

namespace vorsett {

X11PrivateFunctions::X11PrivateFunctions(std::shared_ptr<X11Connection> connection,
                                         std::function<xcb_timestamp_t()> userTime)
    : connection_(std::move(connection)), userTime_(std::move(userTime)) {}

PrivateFunctionTable X11PrivateFunctions::resolve() {
    PrivateFunctionTable table = X11Accessibility::privateFunctions();
    table.getProcess = [](ProcessIdentifier processIdentifier, ProcessSerialNumber* psn) {
        if (processIdentifier <= 0 || psn == nullptr) {
            return processNotFound;
        }
        *psn = ProcessSerialNumber{0, static_cast<std::uint32_t>(processIdentifier)};
        return std::int32_t{0};
    };
    std::shared_ptr<X11Connection> connection = connection_;
    std::function<xcb_timestamp_t()> userTime = userTime_;
    table.setFrontProcess = [connection, userTime](const ProcessSerialNumber& psn,
                                                   WindowNumber windowNumber, std::uint32_t) {
        // Only a managed window of that very process is brought forward: a
        // stale number may name another program's window by now.
        const auto window = static_cast<xcb_window_t>(windowNumber);
        if (windowNumber == 0 || connection->windowPID(window) != psn.lowLongOfPSN) {
            return processNotFound;
        }
        if (!connection->activate(window, userTime ? userTime() : XCB_CURRENT_TIME)) {
            return noWindowManager;
        }
        return std::int32_t{0};
    };
    table.postEvent = [](const ProcessSerialNumber&, const EventRecordBytes&) {
        return std::int32_t{0};
    };
    return table;
}

}  // namespace vorsett
