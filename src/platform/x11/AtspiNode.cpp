#include "platform/x11/AtspiNode.h"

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

AtspiNode::AtspiNode(atspiWire::ObjectRef ref, ProcessIdentifier pid,
                     std::optional<atspiWire::ObjectRef> frame, std::shared_ptr<const Known> known)
    : ref_(std::move(ref)), pid_(pid), frame_(std::move(frame)), known_(std::move(known)) {
    hash_ = hashText(ref_.path, hashText(ref_.busName, 14695981039346656037ull) ^ '\n');
}

bool AtspiNode::isEqual(const AXNode& other) const {
    const auto* node = dynamic_cast<const AtspiNode*>(&other);
    return node != nullptr && node->ref_ == ref_;
}

}  // namespace vorsett
