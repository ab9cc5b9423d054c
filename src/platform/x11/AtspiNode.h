#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "platform/Accessibility.h"

typedef struct _AtspiAccessible AtspiAccessible;

namespace vorsett {

class AtspiConnection;

// One element of an application's AT-SPI tree: the application's bus name
// and the object's path name it for as long as it lives, so two reads of the
// same element give equal nodes. The node holds a reference to libatspi's
// object and gives it back on the connection's thread.
class AtspiNode final : public AXNode {
  public:
    // Adopts one reference to `object`.
    AtspiNode(std::weak_ptr<AtspiConnection> connection, AtspiAccessible* object,
              ProcessIdentifier pid);
    ~AtspiNode() override;

    bool isEqual(const AXNode& other) const override;
    std::uint64_t hashValue() const override { return hash_; }

    // Only for use on the connection's thread.
    AtspiAccessible* object() const { return object_; }
    ProcessIdentifier pid() const { return pid_; }
    const std::weak_ptr<AtspiConnection>& connection() const { return connection_; }

    // Seconds; negative until set, then the port's default applies.
    float messagingTimeout() const { return timeout_.load(std::memory_order_relaxed); }
    void setMessagingTimeout(float seconds) const {
        timeout_.store(seconds, std::memory_order_relaxed);
    }

    // The bus name and path that name the element.
    using Key = std::pair<std::string, std::string>;
    Key key() const { return {busName_, path_}; }
    static Key keyOf(AtspiAccessible* object);

    static const AtspiNode* of(const AXElement& element) {
        return dynamic_cast<const AtspiNode*>(element.node().get());
    }

  private:
    std::weak_ptr<AtspiConnection> connection_;
    AtspiAccessible* object_;
    ProcessIdentifier pid_;
    std::string busName_;
    std::string path_;
    std::uint64_t hash_ = 0;
    mutable std::atomic<float> timeout_{-1};
};

}  // namespace vorsett
