#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Only the opaque name: the GLib headers stay in the .cpp file.
typedef struct _GDBusConnection GDBusConnection;

namespace vorsett::test {

// What the applications of one desktop session publish on its accessibility bus, read
// through a connection of this reader's own. A library that keeps one connection for the
// whole process would go on reading the first session's bus after that session ended;
// this one reads the bus of the session it was opened on, or nothing.
class AccessibleTree {
  public:
    // Nothing, with a reason in `whyNot`, when the session bus at `sessionBusAddress` has no
    // accessibility bus to give.
    static std::unique_ptr<AccessibleTree> open(const std::string& sessionBusAddress,
                                                std::string& whyNot);
    ~AccessibleTree();
    AccessibleTree(const AccessibleTree&) = delete;
    AccessibleTree& operator=(const AccessibleTree&) = delete;

    // Whether the accessibility bus dropped the connection (it ended, or was restarted).
    bool closed() const;

    // The names of the elements of `role` (an AtspiRole value) that process `pid` publishes,
    // in tree order; at most a few thousand elements are looked at, 16 levels deep.
    std::vector<std::string> names(pid_t pid, std::uint32_t role);

    // An element on the bus: its bus name and object path.
    using Path = std::pair<std::string, std::string>;

    // One element as an assistive client sees it.
    struct Element {
        std::string name;
        // The AtspiStateType bits the element reports.
        std::uint64_t states = 0;
        // Its frame on the screen: x, y, width, height; all 0 when it has none.
        std::int32_t x = 0, y = 0, width = 0, height = 0;

        bool has(std::uint32_t state) const { return (states >> state) & 1; }
    };
    // The elements of `role` that process `pid` publishes, as `names` finds them.
    std::vector<Element> elements(pid_t pid, std::uint32_t role);

  private:
    explicit AccessibleTree(GDBusConnection* connection) : connection_(connection) {}

    // Calls `visit` with each element of `role` of process `pid`, in tree order.
    void walk(pid_t pid, std::uint32_t role, const std::function<void(const Path&)>& visit);

    GDBusConnection* connection_;
};

}  // namespace vorsett::test
