#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/x11/AtspiConnection.h"
#include "platform/x11/AtspiFrameMatching.h"
#include "platform/x11/AtspiNode.h"

namespace vorsett {

// Reads and drives AT-SPI trees. Everything but `onBus` runs on the
// connection's thread; each libatspi call there is bounded by the reply
// time-out `onBus` set, and the first that fails ends the work.
struct AtspiTree {
    // Runs `work` on the connection's thread within `seconds` (at least the
    // connection's minimum); nothing when it did not finish in time.
    template <class T>
    static std::optional<T> onBus(AtspiConnection& atspi, double seconds, std::function<T()> work) {
        auto out = std::make_shared<std::optional<T>>();
        if (!atspi.run(seconds, [out, work = std::move(work)] { *out = work(); })) {
            return std::nullopt;
        }
        return std::move(*out);
    }

    struct Found {
        AXError error = AXError::success;
        AXArray elements;
    };
    // The elements of `role` below `root` in document order, not looking
    // inside what they find or inside content, at most `depth` levels down and
    // through at most `limit` elements.
    static Found find(const AtspiNode& root, int role, int depth, int limit);
    // The same for the elements of any of `roles`.
    static Found find(const AtspiNode& root, const std::vector<int>& roles, int depth, int limit);

    struct Frames {
        AXError error = AXError::success;
        std::vector<std::shared_ptr<const AtspiNode>> nodes;
        std::vector<AtspiFrameMatching::Frame> described;  // one per node
    };
    // The top-level windows of every application that process `pid` has on
    // the bus, with their names and extents.
    static Frames frames(const std::weak_ptr<AtspiConnection>& connection, ProcessIdentifier pid);

    // What an element and its children show (names, selection and focus), to
    // tell that something changed; nothing when it cannot be read.
    static std::optional<std::string> fingerprint(const AtspiNode& node);

    // Whether the object still answers and is not defunct.
    static bool isAlive(const AtspiNode& node);

    struct TopLevel {
        AXError error = AXError::success;
        // Nothing for an element outside every top-level window (the
        // application itself).
        std::optional<AtspiNode::Key> key;
    };
    // The top-level window the element is in: the ancestor, or the element
    // itself, that is a child of its application.
    static TopLevel topLevel(const AtspiNode& node);

    // `displayOrigin` is subtracted from positions, as the port's positions
    // are relative to the main display.
    static AXAttributeResult read(const AtspiNode& node, const std::string& attribute,
                                  Point displayOrigin);
    static AXActionNamesResult actionNames(const AtspiNode& node);
    static AXError perform(const AtspiNode& node, const std::string& action);
    static AXError focus(const AtspiNode& node);

  private:
    // `find` through the application's own search (the collection
    // interface); nothing when it has none.
    static std::optional<Found> findThroughCollection(const AtspiNode& root,
                                                      const std::vector<int>& roles,
                                                      const std::function<bool(int)>& wanted,
                                                      int depth, int limit);
};

}  // namespace vorsett
