#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/x11/AtspiWire.h"

namespace vorsett {

class AtspiApplications;

// Finds the elements of some roles inside a window's tree: its tab bars and
// web documents, or an application's menu bar. It does not look inside what
// it finds nor inside content (documents, terminals, tabs' pages), so a web
// page's own tab lists are not the window's, nor inside elements that hold
// no controls (labels, images, buttons), and it goes at most `depth` levels
// down and through at most `limit` elements.
//
// An application that searches its own tree (the collection interface)
// is asked to, in one call, and each match is kept only when the way up to
// the window passes nothing the search would not walk through. Others are
// walked breadth first, one level at a time with every call of a level sent
// at once, so a level costs two round trips however wide it is.
//
// Runs on the bus's thread; `done` runs there with the elements in the order
// a walk meets them, each with its role, or the failure.
struct AtspiTreeSearch {
    struct Found {
        atspiWire::ObjectRef ref;
        int role = 0;
    };
    using Done = std::function<void(AXError, std::vector<Found>)>;

    static void find(AtspiApplications& applications, const atspiWire::ObjectRef& root,
                     const std::vector<int>& roles, int depth, std::size_t limit, Done done);

    // How far a search walks into a window: toolkits nest a tab bar a
    // handful of containers deep, and a window is not searched through
    // thousands of elements.
    static constexpr int windowDepth = 16;
    static constexpr std::size_t windowElements = 600;

  private:
    // `searchRefused`: the application refused a search of `root`; it is
    // known to have none once `root` answers.
    static void walk(AtspiApplications& applications, const atspiWire::ObjectRef& root,
                     const std::vector<int>& roles, int depth, std::size_t limit, Done done,
                     bool searchRefused = false);
    static void keepReachable(AtspiApplications& applications, const atspiWire::ObjectRef& root,
                              const std::vector<int>& roles, int depth, std::vector<Found> matches,
                              Done done);
};

}  // namespace vorsett
