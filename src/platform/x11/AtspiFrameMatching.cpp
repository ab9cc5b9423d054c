#include "platform/x11/AtspiFrameMatching.h"

#include <cmath>
#include <set>

namespace vorsett {

namespace {

double distance(const Rect& a, const Rect& b) {
    return std::abs(a.origin.x - b.origin.x) + std::abs(a.origin.y - b.origin.y) +
           std::abs(a.size.width - b.size.width) + std::abs(a.size.height - b.size.height);
}

}  // namespace

std::map<unsigned long, std::size_t> AtspiFrameMatching::match(const std::vector<Window>& windows,
                                                               const std::vector<Frame>& frames) {
    std::map<unsigned long, std::size_t> matched;
    std::set<std::size_t> used;
    for (const Window& window : windows) {
        if (window.title.empty()) {
            continue;
        }
        for (std::size_t index = 0; index < frames.size(); ++index) {
            if (!used.contains(index) && frames[index].name == window.title) {
                matched[window.id] = index;
                used.insert(index);
                break;
            }
        }
    }
    for (const Window& window : windows) {
        if (matched.contains(window.id) || !window.frame) {
            continue;
        }
        std::optional<std::size_t> best;
        double bestDistance = geometryTolerance;
        for (std::size_t index = 0; index < frames.size(); ++index) {
            if (used.contains(index) || !frames[index].extents) {
                continue;
            }
            // Ties go to the earlier frame.
            double d = distance(*window.frame, *frames[index].extents);
            if (d <= bestDistance && (!best || d < bestDistance)) {
                best = index;
                bestDistance = d;
            }
        }
        if (best) {
            matched[window.id] = *best;
            used.insert(*best);
        }
    }
    if (matched.size() + 1 == windows.size() && used.size() + 1 == frames.size()) {
        for (const Window& window : windows) {
            if (matched.contains(window.id)) {
                continue;
            }
            for (std::size_t index = 0; index < frames.size(); ++index) {
                if (!used.contains(index)) {
                    matched[window.id] = index;
                }
            }
        }
    }
    return matched;
}

}  // namespace vorsett
