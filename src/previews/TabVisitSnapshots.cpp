#include "previews/TabVisitSnapshots.h"

#include <algorithm>

#include "platform/Confinement.h"
#include "previews/PreviewImageSizing.h"

namespace vorsett {

namespace {

// Minimized, hidden, other Space, Stage Manager strip and the Screen Time
// block: the host does not show the tab on screen.
constexpr WindowState unseenStates{WindowState::minimized(), WindowState::hidden(),
                                   WindowState::otherSpace(), WindowState::stageManager(),
                                   WindowState::screenTime()};

// Appends the visit host of each model once, in the models' order.
std::vector<WindowIdentity> hostsOf(const std::vector<WindowModel>& models) {
    std::vector<WindowIdentity> hosts;
    for (const WindowModel& model : models) {
        std::optional<WindowIdentity> host = visitHostIdentity(model);
        if (host && std::find(hosts.begin(), hosts.end(), *host) == hosts.end()) {
            hosts.push_back(*host);
        }
    }
    return hosts;
}

}  // namespace

std::shared_ptr<TabVisitSnapshots> TabVisitSnapshots::make(Closures closures) {
    if (!closures.schedule) {
        closures.schedule = [](double delay, std::shared_ptr<WorkItem> item) {
            runtime().mainQueue()->asyncAfter(delay, std::move(item));
        };
    }
    return std::shared_ptr<TabVisitSnapshots>(new TabVisitSnapshots(std::move(closures)));
}

TabVisitSnapshots::TabVisitSnapshots(Closures closures) : closures_(std::move(closures)) {}

bool TabVisitSnapshots::isVisitCandidate(const WindowModel& model) {
    return model.isFrontTab && isShownInHostWindow(model) && model.allowsPreviewCapture &&
           model.state.isDisjoint(unseenStates);
}

std::vector<WindowModel> TabVisitSnapshots::frontmostCandidates(
    const std::vector<WindowModel>& candidates) {
    std::vector<WindowModel> frontmost;
    const std::optional<ProcessIdentifier> process = closures_.frontmostProcessIdentifier();
    if (!process) {
        return frontmost;
    }
    for (const WindowModel& candidate : candidates) {
        if (candidate.identity.processIdentifier == *process) {
            frontmost.push_back(candidate);
        }
    }
    return frontmost;
}

void TabVisitSnapshots::update() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!closures_.isEnabled()) {
        frontTabs_.clear();
        visitedHosts_.clear();
        if (pendingCapture_) {
            pendingCapture_->cancel();
            pendingCapture_ = nullptr;
        }
        return;
    }
    const std::vector<WindowModel> windows = closures_.currentWindows();
    std::vector<WindowModel> candidates;
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(candidates), isVisitCandidate);
    const std::vector<WindowModel> frontmost = frontmostCandidates(candidates);
    std::unordered_set<WindowIdentity> front;
    for (const WindowModel& candidate : frontmost) {
        front.insert(candidate.identity);
    }

    // Tabs still in front in an application the user has left: this is the
    // last moment they are sure to be on screen, so they are taken at once,
    // overlay or not.
    std::vector<WindowModel> left;
    for (const WindowModel& candidate : candidates) {
        if (frontTabs_.count(candidate.identity) > 0 && front.count(candidate.identity) == 0) {
            left.push_back(candidate);
        }
    }
    captureHosts(hostsOf(left), windows);

    std::vector<WindowModel> newlyFront;
    for (const WindowModel& candidate : frontmost) {
        if (frontTabs_.count(candidate.identity) == 0) {
            newlyFront.push_back(candidate);
        }
    }
    frontTabs_ = std::move(front);

    std::unordered_set<WindowIdentity> stillVisited;
    for (const WindowIdentity& host : hostsOf(frontmost)) {
        if (visitedHosts_.count(host) > 0) {
            stillVisited.insert(host);
        }
    }
    visitedHosts_ = std::move(stillVisited);

    if (newlyFront.empty()) {
        return;
    }
    for (const WindowIdentity& host : hostsOf(newlyFront)) {
        visitedHosts_.insert(host);
    }
    scheduleTabVisitCapture();
}

void TabVisitSnapshots::scheduleTabVisitCapture() {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (pendingCapture_) {
        pendingCapture_->cancel();
        pendingCapture_ = nullptr;
    }
    // Every newly front tab restarts the delay, so quick tab switching ends
    // in one capture of the tab the user stopped at.
    auto item = std::make_shared<WorkItem>([weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->captureVisitedTabs();
        }
    });
    pendingCapture_ = item;
    closures_.schedule(captureDelay, std::move(item));
}

void TabVisitSnapshots::captureVisitedTabs() {
    VORSETT_ASSERT_MAIN_QUEUE();
    pendingCapture_ = nullptr;
    if (!closures_.isEnabled()) {
        visitedHosts_.clear();
        return;
    }
    if (closures_.overlayIsVisible()) {
        // The overlay covers the host; try again once it is gone.
        scheduleTabVisitCapture();
        return;
    }
    const std::vector<WindowModel> windows = closures_.currentWindows();
    std::vector<WindowModel> candidates;
    std::copy_if(windows.begin(), windows.end(), std::back_inserter(candidates), isVisitCandidate);
    std::vector<WindowIdentity> hosts;
    for (const WindowIdentity& host : hostsOf(frontmostCandidates(candidates))) {
        if (visitedHosts_.count(host) > 0) {
            hosts.push_back(host);
        }
    }
    visitedHosts_.clear();
    captureHosts(hosts, windows);
}

void TabVisitSnapshots::captureHosts(const std::vector<WindowIdentity>& hosts,
                                     const std::vector<WindowModel>& windows) {
    for (const WindowIdentity& host : hosts) {
        std::vector<WindowModel> front;
        std::vector<WindowModel> others;
        for (const WindowModel& window : windows) {
            if (visitHostIdentity(window) != host || !window.accessibilityActionElement) {
                continue;
            }
            (window.isFrontTab ? front : others).push_back(window);
        }
        front.insert(front.end(), others.begin(), others.end());
        closures_.capture(std::move(front));
    }
}

}  // namespace vorsett
