#include "platform/x11/AtspiNode.h"

#include <atspi/atspi.h>

#include "platform/x11/AtspiConnection.h"

#include <tuple>

namespace vorsett {

namespace {

// FNV-1a: stable from run to run, unlike an address.
std::uint64_t hashText(const std::string& text, std::uint64_t hash) {
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

}  // namespace

AtspiNode::Key AtspiNode::keyOf(AtspiAccessible* object) {
    // The bus name and path are set when libatspi makes the object and never
    // change, so they may be read on any thread.
    Key key;
    if (object == nullptr) {
        return key;
    }
    const AtspiObject& base = object->parent;
    if (base.app != nullptr && base.app->bus_name != nullptr) {
        key.first = base.app->bus_name;
    }
    if (base.path != nullptr) {
        key.second = base.path;
    }
    return key;
}

AtspiNode::AtspiNode(std::weak_ptr<AtspiConnection> connection, AtspiAccessible* object,
                     ProcessIdentifier pid)
    : connection_(std::move(connection)), object_(object), pid_(pid) {
    std::tie(busName_, path_) = keyOf(object);
    hash_ = hashText(path_, hashText(busName_, 14695981039346656037ull) ^ '\n');
}

AtspiNode::~AtspiNode() {
    if (std::shared_ptr<AtspiConnection> connection = connection_.lock()) {
        connection->release(object_);
    }
}

bool AtspiNode::isEqual(const AXNode& other) const {
    const auto* node = dynamic_cast<const AtspiNode*>(&other);
    return node != nullptr && node->busName_ == busName_ && node->path_ == path_;
}

}  // namespace vorsett
