#include "inventory/PrivateAPIBridge.h"

#include <cstring>
#include <mutex>

#include "platform/Installed.h"

namespace vorsett {
namespace {

// Bring the process forward for this one window only, not all of its windows.
constexpr uint32_t frontProcessOptions = 0x200;

void putLittleEndian(EventRecordBytes& record, size_t offset, uint64_t value, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

}  // namespace

std::shared_ptr<const PrivateAPIBridge> PrivateAPIBridge::shared() {
    static std::mutex mutex;
    static std::weak_ptr<PrivateFunctions> resolvedFrom;
    static std::shared_ptr<const PrivateAPIBridge> bridge;

    std::shared_ptr<PrivateFunctions> installed = Installed<PrivateFunctions>::shared();
    std::lock_guard lock(mutex);
    if (!bridge || resolvedFrom.expired() || resolvedFrom.lock() != installed) {
        PrivateFunctionTable table =
            installed ? installed->resolve() : Installed<PrivateFunctions>::get().resolve();
        bridge = std::make_shared<const PrivateAPIBridge>(std::move(table));
        resolvedFrom = installed;
    }
    return bridge;
}

PrivateAPIBridge::PrivateAPIBridge(PrivateFunctionTable table) : functions(std::move(table)) {}

std::optional<WindowNumber> PrivateAPIBridge::windowID(const AXElement& element) const {
    if (!functions.accessibilityWindow) {
        return std::nullopt;
    }
    WindowNumber number = 0;
    if (functions.accessibilityWindow(element, &number) != AXError::success || number == 0) {
        return std::nullopt;
    }
    return number;
}

EventRecordBytes PrivateAPIBridge::makeKeyEventRecord(WindowNumber windowID) {
    EventRecordBytes record{};
    record[0x04] = 0xF8;
    record[0x08] = 0x01;
    const double timestamp = 300000.0;
    uint64_t bits = 0;
    static_assert(sizeof bits == sizeof timestamp);
    std::memcpy(&bits, &timestamp, sizeof bits);
    putLittleEndian(record, 0x20, bits, 8);
    putLittleEndian(record, 0x28, bits, 8);
    record[0x3A] = 0x10;
    putLittleEndian(record, 0x3C, windowID, 4);
    return record;
}

bool PrivateAPIBridge::makeWindowFrontAndKey(ProcessIdentifier processIdentifier,
                                             WindowNumber windowID) const {
    if (!functions.getProcess || !functions.setFrontProcess || !functions.postEvent) {
        return false;
    }
    ProcessSerialNumber psn{};
    if (functions.getProcess(processIdentifier, &psn) != 0) {
        return false;
    }
    if (functions.setFrontProcess(psn, windowID, frontProcessOptions) != 0) {
        return false;
    }
    return functions.postEvent(psn, makeKeyEventRecord(windowID)) == 0;
}

}  // namespace vorsett
