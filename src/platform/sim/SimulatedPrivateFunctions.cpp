#include <cstring>

#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedPorts.h"

namespace vorsett {

namespace {

// Status codes the window-server functions answer with.
constexpr std::int32_t processNotFound = -600;
constexpr std::int32_t failure = 1000;
constexpr std::int32_t illegalArgument = 1001;

double readDouble(const EventRecordBytes& record, std::size_t offset) {
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        bits |= std::uint64_t{record[offset + i]} << (8 * i);
    }
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Whether the record is the make-key event the window server understands,
// and for which window.
std::optional<WindowNumber> makeKeyWindow(const EventRecordBytes& record) {
    if (record[0x04] != 0xF8 || record[0x08] != 0x01 || record[0x3A] != 0x10 ||
        readDouble(record, 0x20) != 300000.0 || readDouble(record, 0x28) != 300000.0) {
        return std::nullopt;
    }
    return WindowNumber{record[0x3C]} | WindowNumber{record[0x3D]} << 8 |
           WindowNumber{record[0x3E]} << 16 | WindowNumber{record[0x3F]} << 24;
}

}  // namespace

PrivateFunctionTable SimulatedPrivateFunctions::resolve() {
    PrivateFunctionTable table;
    std::weak_ptr<SimulatedDesktop> weak = desktop_.weak_from_this();
    std::lock_guard lock(desktop_.mutex_);
    auto missing = [&](const char* symbol, const char* library) {
        return desktop_.privateFunctionMissing(symbol, library);
    };

    if (!missing("_AXUIElementGetWindow", "HIServices")) {
        table.accessibilityWindow = [weak](const AXElement& element, WindowNumber* number) {
            auto desktop = weak.lock();
            if (!desktop || number == nullptr) {
                return AXError::failure;
            }
            std::lock_guard lock(desktop->mutex_);
            auto node = desktop->nodeOf(element);
            if (!node) {
                return AXError::illegalArgument;
            }
            if (node->destroyed) {
                return AXError::invalidUIElement;
            }
            const auto* window = desktop->findWindow(node->window);
            if (node->kind() != SimulatedNode::Kind::window || window == nullptr ||
                !window->numberReadable) {
                return AXError::failure;
            }
            *number = window->reportedNumber != 0 ? window->reportedNumber : window->number;
            return AXError::success;
        };
    }
    if (!missing("GetProcessForPID", "HIToolbox")) {
        table.getProcess = [weak](ProcessIdentifier pid, ProcessSerialNumber* psn) {
            auto desktop = weak.lock();
            if (!desktop || psn == nullptr) {
                return processNotFound;
            }
            std::lock_guard lock(desktop->mutex_);
            const auto* process = desktop->findProcess(pid);
            if (process == nullptr || process->facts.isTerminated) {
                return processNotFound;
            }
            *psn = ProcessSerialNumber{0, static_cast<std::uint32_t>(pid)};
            return std::int32_t{0};
        };
    }
    if (!missing("_SLPSSetFrontProcessWithOptions", "SkyLight")) {
        table.setFrontProcess = [weak](const ProcessSerialNumber& psn, WindowNumber number,
                                       std::uint32_t options) {
            auto desktop = weak.lock();
            if (!desktop) {
                return failure;
            }
            SimulatedDesktop::Outbox outbox;
            std::int32_t status = 0;
            {
                std::lock_guard lock(desktop->mutex_);
                auto pid = static_cast<ProcessIdentifier>(psn.lowLongOfPSN);
                desktop->frontProcessCalls_.push_back({pid, number, options});
                const auto* process = desktop->findProcess(pid);
                const auto* window = desktop->findWindow(number);
                if (process == nullptr || process->facts.isTerminated) {
                    status = failure;
                } else if (number != 0 && (window == nullptr || window->process != pid)) {
                    status = illegalArgument;
                } else {
                    if (number != 0) {
                        desktop->bringToActiveSpace(*window, outbox);
                        desktop->raise(number);
                    }
                    desktop->setFrontmost(pid, outbox);
                    desktop->refocus(pid, outbox);
                }
            }
            desktop->flush(outbox);
            return status;
        };
    }
    if (!missing("SLPSPostEventRecordTo", "SkyLight")) {
        table.postEvent = [weak](const ProcessSerialNumber& psn, const EventRecordBytes& record) {
            auto desktop = weak.lock();
            if (!desktop) {
                return failure;
            }
            SimulatedDesktop::Outbox outbox;
            std::int32_t status = 0;
            {
                std::lock_guard lock(desktop->mutex_);
                desktop->postedEventRecords_.push_back(record);
                auto pid = static_cast<ProcessIdentifier>(psn.lowLongOfPSN);
                const auto* process = desktop->findProcess(pid);
                if (process == nullptr || process->facts.isTerminated) {
                    status = failure;
                } else if (auto number = makeKeyWindow(record)) {
                    // A well-formed make-key record makes its window the
                    // application's key window; anything else is ignored,
                    // as the real window server does.
                    const auto* window = desktop->findWindow(*number);
                    if (window != nullptr && window->process == pid &&
                        desktop->windowCanBeFocused(*window)) {
                        desktop->requestFocus(pid, *number, outbox);
                    }
                }
            }
            desktop->flush(outbox);
            return status;
        };
    }
    if (!missing("SLSSetSymbolicHotKeyEnabled", "SkyLight")) {
        table.setSymbolicHotKeyEnabled = [weak](std::int32_t hotKey, bool enabled) {
            auto desktop = weak.lock();
            if (!desktop) {
                return failure;
            }
            std::lock_guard lock(desktop->mutex_);
            auto found = desktop->symbolicHotKeys_.find(hotKey);
            if (found == desktop->symbolicHotKeys_.end()) {
                return illegalArgument;
            }
            found->second.enabled = enabled;
            return std::int32_t{0};
        };
    }
    if (!missing("SLSIsSymbolicHotKeyEnabled", "SkyLight")) {
        table.isSymbolicHotKeyEnabled = [weak](std::int32_t hotKey) {
            auto desktop = weak.lock();
            if (!desktop) {
                return false;
            }
            std::lock_guard lock(desktop->mutex_);
            auto found = desktop->symbolicHotKeys_.find(hotKey);
            return found != desktop->symbolicHotKeys_.end() && found->second.enabled;
        };
    }
    if (!missing("SLSGetSymbolicHotKeyValue", "SkyLight")) {
        table.getSymbolicHotKeyValue = [weak](std::int32_t hotKey, std::uint16_t* character,
                                              std::uint16_t* keyCode, std::uint32_t* modifiers) {
            auto desktop = weak.lock();
            if (!desktop) {
                return failure;
            }
            std::lock_guard lock(desktop->mutex_);
            auto found = desktop->symbolicHotKeys_.find(hotKey);
            if (found == desktop->symbolicHotKeys_.end()) {
                return illegalArgument;
            }
            if (character != nullptr) {
                *character = 0xFFFF;
            }
            if (keyCode != nullptr) {
                *keyCode = found->second.keyCode;
            }
            if (modifiers != nullptr) {
                *modifiers = found->second.modifiers;
            }
            return std::int32_t{0};
        };
    }
    return table;
}

// ---- Process facts -------------------------------------------------------------

std::vector<std::string> SimulatedProcessInfo::arguments() {
    std::lock_guard lock(mutex_);
    return arguments_;
}

std::map<std::string, std::string> SimulatedProcessInfo::environment() {
    std::lock_guard lock(mutex_);
    return environment_;
}

std::optional<std::string> SimulatedProcessInfo::environmentValue(const std::string& name) {
    std::lock_guard lock(mutex_);
    auto found = environment_.find(name);
    if (found == environment_.end()) {
        return std::nullopt;
    }
    return found->second;
}

ProcessIdentifier SimulatedProcessInfo::processIdentifier() {
    return desktop_.ownProcessIdentifier();
}

std::filesystem::path SimulatedProcessInfo::applicationSupportDirectory() {
    std::lock_guard lock(mutex_);
    return ProcessFolders::resolve(environment_, home_, "vorsett").applicationSupport;
}

std::filesystem::path SimulatedProcessInfo::cachesDirectory() {
    std::lock_guard lock(mutex_);
    return ProcessFolders::resolve(environment_, home_, "vorsett").caches;
}

std::filesystem::path SimulatedProcessInfo::temporaryDirectory() {
    std::lock_guard lock(mutex_);
    return ProcessFolders::resolve(environment_, home_, "vorsett").temporary;
}

void SimulatedProcessInfo::setArguments(std::vector<std::string> arguments) {
    std::lock_guard lock(mutex_);
    arguments_ = std::move(arguments);
}

void SimulatedProcessInfo::setEnvironment(std::map<std::string, std::string> environment) {
    std::lock_guard lock(mutex_);
    environment_ = std::move(environment);
}

void SimulatedProcessInfo::setHome(std::filesystem::path home) {
    std::lock_guard lock(mutex_);
    home_ = std::move(home);
}

}  // namespace vorsett
