#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/x11/AtspiApplications.h"
#include "platform/x11/AtspiWire.h"

namespace vorsett {

// One element of an application's AT-SPI tree: the application's bus name and
// the object's path name it for as long as it lives, so two reads of the same
// element give equal nodes.
//
// A node made by a read carries what that read found out (its facts, and a
// tab bar's tabs) with the application's generation and the time: while they
// are current (see AtspiApplications::isCurrent), reading them asks the
// application nothing.
class AtspiNode final : public AXNode {
  public:
    struct Known {
        std::uint64_t generation = 0;
        double readAt = 0;
        AtspiFacts facts;
        // A tab bar's tabs, as elements that know their own facts.
        std::optional<std::vector<AXElement>> children;
    };

    AtspiNode(atspiWire::ObjectRef ref, ProcessIdentifier pid,
              std::optional<atspiWire::ObjectRef> frame = std::nullopt,
              std::shared_ptr<const Known> known = nullptr);

    bool isEqual(const AXNode& other) const override;
    std::uint64_t hashValue() const override { return hash_; }

    const atspiWire::ObjectRef& ref() const { return ref_; }
    ProcessIdentifier pid() const { return pid_; }
    // The top-level window the element was found in, when a read knew it.
    const std::optional<atspiWire::ObjectRef>& frame() const { return frame_; }
    const std::shared_ptr<const Known>& known() const { return known_; }

    // Seconds; negative until set, then the port's default applies.
    float messagingTimeout() const { return timeout_.load(std::memory_order_relaxed); }
    void setMessagingTimeout(float seconds) const {
        timeout_.store(seconds, std::memory_order_relaxed);
    }

    static const AtspiNode* of(const AXElement& element) {
        return dynamic_cast<const AtspiNode*>(element.node().get());
    }

  private:
    atspiWire::ObjectRef ref_;
    ProcessIdentifier pid_;
    std::optional<atspiWire::ObjectRef> frame_;
    std::shared_ptr<const Known> known_;
    std::uint64_t hash_ = 0;
    mutable std::atomic<float> timeout_{-1};
};

}  // namespace vorsett
