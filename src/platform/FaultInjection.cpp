#include "platform/FaultInjection.h"

namespace vorsett {

std::atomic<unsigned>& injectedFaults() {
    static std::atomic<unsigned> faults{0};
    return faults;
}

}  // namespace vorsett
