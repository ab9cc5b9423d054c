#include "platform/Accessibility.h"

#include <limits>

namespace vorsett {

namespace {

std::atomic<std::int64_t>& requestCounter() {
    static std::atomic<std::int64_t> counter{0};
    return counter;
}

}  // namespace

bool AXNumber::boolValue() const {
    return std::visit([](auto value) { return value != 0; }, storage_);
}

double AXNumber::doubleValue() const {
    return std::visit([](auto value) { return static_cast<double>(value); }, storage_);
}

std::int64_t AXNumber::int64Value() const {
    if (const auto* real = std::get_if<double>(&storage_)) {
        if (!(*real >= static_cast<double>(std::numeric_limits<std::int64_t>::min()) &&
              *real < static_cast<double>(std::numeric_limits<std::int64_t>::max()))) {
            return *real > 0 ? std::numeric_limits<std::int64_t>::max()
                             : std::numeric_limits<std::int64_t>::min();
        }
        return static_cast<std::int64_t>(*real);
    }
    return std::visit([](auto value) { return static_cast<std::int64_t>(value); }, storage_);
}

void countAccessibilityRequest() {
    // The count only counts; it orders nothing, so relaxed ordering is enough.
    // It stops at its maximum instead of wrapping into negative numbers.
    auto& counter = requestCounter();
    std::int64_t current = counter.load(std::memory_order_relaxed);
    while (current < std::numeric_limits<std::int64_t>::max() &&
           !counter.compare_exchange_weak(current, current + 1, std::memory_order_relaxed)) {
    }
}

std::int64_t accessibilityRequestCount() {
    return requestCounter().load(std::memory_order_relaxed);
}

}  // namespace vorsett
