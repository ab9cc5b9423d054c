#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/Accessibility.h"
#include "platform/SystemIdentifiers.h"

namespace vorsett {

// The window server's name for a process (two 32-bit halves).
struct ProcessSerialNumber {
    std::uint32_t highLongOfPSN = 0;
    std::uint32_t lowLongOfPSN = 0;
    friend bool operator==(const ProcessSerialNumber&, const ProcessSerialNumber&) = default;
};

// An event record posted to a process, exactly 256 bytes.
using EventRecordBytes = std::array<std::uint8_t, 256>;

// The undocumented window-server functions, as looked up once by name. Any of
// them may be missing on a given system; a missing one is an empty function,
// and every caller has a fallback for it. Status results are 0 on success.
struct PrivateFunctionTable {
    // The window number of an accessibility window element.
    std::function<AXError(const AXElement& element, WindowNumber* windowNumber)>
        accessibilityWindow;
    std::function<std::int32_t(ProcessIdentifier processIdentifier, ProcessSerialNumber* psn)>
        getProcess;
    std::function<std::int32_t(const ProcessSerialNumber& psn, WindowNumber windowNumber,
                               std::uint32_t options)>
        setFrontProcess;
    std::function<std::int32_t(const ProcessSerialNumber& psn, const EventRecordBytes& record)>
        postEvent;
    std::function<std::int32_t(std::int32_t hotKey, bool enabled)> setSymbolicHotKeyEnabled;
    std::function<bool(std::int32_t hotKey)> isSymbolicHotKeyEnabled;
    std::function<std::int32_t(std::int32_t hotKey, std::uint16_t* keyCharacter,
                               std::uint16_t* virtualKeyCode, std::uint32_t* modifierFlags)>
        getSymbolicHotKeyValue;
};

// Resolves the private functions. Callers resolve once and keep the table;
// the functions may then be called from any thread.
class PrivateFunctions {
  public:
    virtual ~PrivateFunctions() = default;

    virtual PrivateFunctionTable resolve() = 0;
};

}  // namespace vorsett
