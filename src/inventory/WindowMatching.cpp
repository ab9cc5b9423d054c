#include "inventory/WindowMatching.h"

#include <algorithm>
#include <cmath>

namespace vorsett {
namespace {

constexpr double frameTolerance = 2.0;
constexpr double stageManagerAreaRatio = 0.8;
constexpr double screenTimeOverlayReach = 60.0;
const char* const screenTimeOwner = "ScreenTimeViewService";

bool within(double a, double b) {
    return std::abs(a - b) <= frameTolerance;
}

// The score of one candidate, or nothing when it does not count.
std::optional<int64_t> score(const std::string& title, const std::optional<Rect>& frame,
                             const WindowMetadata& candidate, bool requiresTitleMatch) {
    const bool titleMatches = !title.empty() && candidate.title == title;
    if (!frame || !candidate.frame) {
        return titleMatches ? std::optional<int64_t>(1) : std::nullopt;
    }
    const Rect& a = *frame;
    const Rect& b = *candidate.frame;
    if (!within(a.minX(), b.minX()) || !within(a.minY(), b.minY()) ||
        !within(a.width(), b.width())) {
        return titleMatches ? std::optional<int64_t>(1) : std::nullopt;
    }
    const int64_t heightBonus = within(a.height(), b.height()) ? 1 : 0;
    if (requiresTitleMatch || titleMatches) {
        if (!titleMatches) {
            return std::nullopt;
        }
        return 1 + heightBonus;
    }
    return heightBonus == 1 ? std::optional<int64_t>(1) : std::nullopt;
}

bool isSelected(const std::vector<bool>& selection, size_t position) {
    return position < selection.size() && selection[position];
}

}  // namespace

bool framesNearlyEqual(const Rect& a, const Rect& b) {
    return within(a.minX(), b.minX()) && within(a.minY(), b.minY()) &&
           within(a.width(), b.width()) && within(a.height(), b.height());
}

IncrementalWindowIdentityMatcher::IncrementalWindowIdentityMatcher(
    std::string title, Rect frame, std::vector<WindowMetadata> candidates,
    std::set<int64_t> excludedIndices, bool requiresTitleMatch)
    : title(std::move(title)),
      frame(frame),
      candidates(std::move(candidates)),
      excludedIndices(std::move(excludedIndices)),
      requiresTitleMatch(requiresTitleMatch) {}

IncrementalWindowIdentityMatcher::Result IncrementalWindowIdentityMatcher::advance(
    double deadline, const std::function<double()>& now) {
    const auto count = static_cast<int64_t>(candidates.size());
    while (nextIndex < count) {
        if (now() >= deadline) {
            return Result{Outcome::unfinished};
        }
        const int64_t position = nextIndex;
        ++nextIndex;
        if (excludedIndices.contains(position)) {
            continue;
        }
        std::optional<int64_t> s =
            score(title, frame, candidates[static_cast<size_t>(position)], requiresTitleMatch);
        if (!s) {
            continue;
        }
        if (*s > bestScore) {
            bestScore = *s;
            bestIndex = position;
            bestMatchCount = 1;
        } else if (*s == bestScore) {
            ++bestMatchCount;
        }
    }
    if (bestMatchCount == 1 && bestIndex) {
        return Result{Outcome::match, *bestIndex};
    }
    return Result{Outcome::noMatch};
}

std::optional<int64_t> bestUniqueMatch(const std::string& title, const std::optional<Rect>& frame,
                                       const std::vector<WindowMetadata>& candidates) {
    int64_t best = 0;
    int64_t bestCount = 0;
    std::optional<int64_t> bestPosition;
    for (size_t i = 0; i < candidates.size(); ++i) {
        std::optional<int64_t> s = score(title, frame, candidates[i], false);
        if (!s) {
            continue;
        }
        if (*s > best) {
            best = *s;
            bestCount = 1;
            bestPosition = static_cast<int64_t>(i);
        } else if (*s == best) {
            ++bestCount;
        }
    }
    return bestCount == 1 ? bestPosition : std::nullopt;
}

bool isStageManagerThumbnail(const std::optional<Rect>& accessibilityFrame, bool isOnScreen,
                             const Rect& bounds) {
    if (!isOnScreen || !accessibilityFrame) {
        return false;
    }
    const Rect& frame = *accessibilityFrame;
    if (frame.width() <= 0 || frame.height() <= 0 || bounds.width() <= 0 || bounds.height() <= 0) {
        return false;
    }
    return bounds.width() * bounds.height() <
           stageManagerAreaRatio * frame.width() * frame.height();
}

std::map<int32_t, std::set<uint32_t>> detectScreenTimeBlocks(
    const std::vector<GraphicsWindow>& windows) {
    std::vector<const GraphicsWindow*> overlays;
    std::vector<const GraphicsWindow*> candidates;
    for (const GraphicsWindow& window : windows) {
        if (window.ownerName == screenTimeOwner) {
            overlays.push_back(&window);
        } else if (window.isOnScreen && window.layer == 0 && window.title.empty()) {
            candidates.push_back(&window);
        }
    }
    std::map<int32_t, std::set<uint32_t>> blocked;
    for (const GraphicsWindow* overlay : overlays) {
        const GraphicsWindow* covered = nullptr;
        for (const GraphicsWindow* candidate : candidates) {
            const double reach = overlay->bounds.minY() - candidate->bounds.minY();
            const bool coveredByOverlay = candidate->identifier < overlay->identifier &&
                                          candidate->bounds.minX() == overlay->bounds.minX() &&
                                          candidate->bounds.width() == overlay->bounds.width() &&
                                          candidate->bounds.maxY() == overlay->bounds.maxY() &&
                                          reach >= 0 && reach <= screenTimeOverlayReach;
            if (coveredByOverlay && (!covered || candidate->identifier > covered->identifier)) {
                covered = candidate;
            }
        }
        if (covered) {
            blocked[covered->processIdentifier].insert(covered->identifier);
        }
    }
    return blocked;
}

std::vector<uint32_t> tabWindowIdentifiers(const std::vector<std::string>& titles,
                                           const std::vector<bool>& selection,
                                           uint32_t hostWindowIdentifier, const Rect& hostFrame,
                                           const std::vector<TabHostListedWindow>& windows) {
    std::map<std::string, std::vector<uint32_t>> windowsByTitle;
    for (const TabHostListedWindow& window : windows) {
        if (framesNearlyEqual(window.bounds, hostFrame)) {
            windowsByTitle[window.title].push_back(window.identifier);
        }
    }
    std::map<std::string, std::vector<size_t>> positionsByTitle;
    for (size_t i = 0; i < titles.size(); ++i) {
        positionsByTitle[titles[i]].push_back(i);
    }

    std::vector<uint32_t> result(titles.size(), 0);
    for (auto& [title, positions] : positionsByTitle) {
        std::vector<uint32_t> numbers;
        if (auto found = windowsByTitle.find(title); found != windowsByTitle.end()) {
            numbers = found->second;
        }
        if (positions.size() > 1) {
            // Tabs sharing a title cannot be told apart by title; only the selected one can
            // be pinned to the host window, which always shows the selected tab.
            auto selected = std::find_if(positions.begin(), positions.end(),
                                         [&](size_t p) { return isSelected(selection, p); });
            auto host = std::find(numbers.begin(), numbers.end(), hostWindowIdentifier);
            if (selected != positions.end() && host != numbers.end()) {
                result[*selected] = hostWindowIdentifier;
                positions.erase(selected);
                numbers.erase(host);
            }
        }
        if (positions.size() == 1 && numbers.size() == 1) {
            result[positions.front()] = numbers.front();
        }
    }
    return result;
}

std::vector<size_t> frontTabFirstOrder(const std::vector<bool>& selection) {
    if (selection.empty()) {
        return {};
    }
    size_t front = 0;
    for (size_t i = 0; i < selection.size(); ++i) {
        if (selection[i]) {
            front = i;
            break;
        }
    }
    std::vector<size_t> order{front};
    for (size_t i = 0; i < selection.size(); ++i) {
        if (i != front) {
            order.push_back(i);
        }
    }
    return order;
}

std::vector<uint32_t> tabCaptureWindowIdentifiers(const std::vector<uint32_t>& identifiers,
                                                  const std::vector<bool>& selection,
                                                  uint32_t hostWindowIdentifier) {
    std::vector<uint32_t> result;
    result.reserve(identifiers.size());
    for (size_t i = 0; i < identifiers.size(); ++i) {
        const bool selected = isSelected(selection, i);
        uint32_t number = identifiers[i];
        if (selected && number == 0) {
            number = hostWindowIdentifier;
        } else if (!selected && number == hostWindowIdentifier) {
            number = 0;
        }
        result.push_back(number);
    }
    return result;
}

std::optional<WindowIdentity> matchingWindowIdentity(int32_t processIdentifier,
                                                     const std::string& title,
                                                     const std::optional<Rect>& frame,
                                                     const std::vector<WindowModel>& models) {
    std::vector<const WindowModel*> ofProcess;
    std::vector<WindowMetadata> candidates;
    for (const WindowModel& model : models) {
        if (model.identity.processIdentifier == processIdentifier) {
            ofProcess.push_back(&model);
            candidates.push_back(WindowMetadata{model.title, model.frame});
        }
    }
    std::optional<int64_t> best = bestUniqueMatch(title, frame, candidates);
    if (!best) {
        return std::nullopt;
    }
    return ofProcess[static_cast<size_t>(*best)]->identity;
}

std::set<uint64_t> elementHashes(const std::set<uint32_t>& windowIdentifiers,
                                 const std::map<uint32_t, AXElement>& elements) {
    std::set<uint64_t> hashes;
    for (uint32_t number : windowIdentifiers) {
        if (auto found = elements.find(number); found != elements.end()) {
            hashes.insert(found->second.hashValue());
        }
    }
    return hashes;
}

}  // namespace vorsett
