#include "platform/sim/DesktopBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace vorsett {

DesktopBuilder::DesktopBuilder() = default;

DesktopBuilder::PendingApplication& DesktopBuilder::lastApplication() {
    if (applications_.empty()) {
        std::fprintf(stderr, "vorsett: DesktopBuilder needs an application first\n");
        std::abort();
    }
    return applications_.back();
}

DesktopBuilder::PendingWindow& DesktopBuilder::lastWindow() {
    PendingApplication& application = lastApplication();
    if (application.windows.empty()) {
        std::fprintf(stderr, "vorsett: DesktopBuilder needs a window first\n");
        std::abort();
    }
    return application.windows.back();
}

DesktopBuilder& DesktopBuilder::app(const std::string& bundleIdentifier, const std::string& name) {
    PendingApplication application;
    application.spec.bundleIdentifier = bundleIdentifier;
    application.spec.name = name;
    applications_.push_back(std::move(application));
    return *this;
}

DesktopBuilder& DesktopBuilder::helper(const std::string& bundleIdentifier,
                                       const std::string& name) {
    std::size_t owner = applications_.size();
    for (std::size_t i = applications_.size(); i-- > 0;) {
        if (!applications_[i].helper) {
            owner = i;
            break;
        }
    }
    if (owner == applications_.size()) {
        std::fprintf(stderr, "vorsett: DesktopBuilder helper needs an application first\n");
        std::abort();
    }
    app(bundleIdentifier, name);
    applications_.back().helper = true;
    applications_.back().owner = owner;
    applications_.back().spec.activationPolicy = ActivationPolicy::accessory;
    return *this;
}

DesktopBuilder& DesktopBuilder::pid(ProcessIdentifier processIdentifier) {
    lastApplication().spec.processIdentifier = processIdentifier;
    return *this;
}

DesktopBuilder& DesktopBuilder::policy(ActivationPolicy policy) {
    lastApplication().spec.activationPolicy = policy;
    return *this;
}

DesktopBuilder& DesktopBuilder::hidden() {
    lastApplication().spec.hidden = true;
    return *this;
}

DesktopBuilder& DesktopBuilder::latency(double seconds) {
    lastApplication().latency = seconds;
    return *this;
}

DesktopBuilder& DesktopBuilder::unresponsive() {
    lastApplication().unresponsive = true;
    return *this;
}

DesktopBuilder& DesktopBuilder::frontmost() {
    lastApplication();
    frontmost_ = applications_.size() - 1;
    return *this;
}

DesktopBuilder& DesktopBuilder::window(const std::string& title, Rect frame) {
    PendingWindow window;
    window.spec.title = title;
    window.spec.frame = frame;
    lastApplication().windows.push_back(std::move(window));
    return *this;
}

DesktopBuilder& DesktopBuilder::number(WindowNumber windowNumber) {
    lastWindow().spec.number = windowNumber;
    return *this;
}

DesktopBuilder& DesktopBuilder::layer(int layer) {
    lastWindow().spec.layer = layer;
    return *this;
}

DesktopBuilder& DesktopBuilder::subrole(std::optional<std::string> subrole) {
    lastWindow().spec.subrole = std::move(subrole);
    return *this;
}

DesktopBuilder& DesktopBuilder::role(const std::string& role) {
    lastWindow().spec.role = role;
    return *this;
}

DesktopBuilder& DesktopBuilder::modal() {
    lastWindow().spec.modal = true;
    return *this;
}

DesktopBuilder& DesktopBuilder::noMinimizeButton() {
    lastWindow().spec.hasMinimizeButton = false;
    return *this;
}

DesktopBuilder& DesktopBuilder::minimizeButtonDisabled() {
    lastWindow().spec.minimizeButtonEnabled = false;
    return *this;
}

DesktopBuilder& DesktopBuilder::minimized() {
    lastWindow().spec.minimized = true;
    return *this;
}

DesktopBuilder& DesktopBuilder::fullScreen() {
    lastWindow().spec.fullScreen = true;
    return *this;
}

DesktopBuilder& DesktopBuilder::space(int space) {
    lastWindow().spec.space = space;
    return *this;
}

DesktopBuilder& DesktopBuilder::windowListTitle(const std::string& title) {
    lastWindow().spec.windowListTitle = title;
    return *this;
}

DesktopBuilder& DesktopBuilder::onlyInWindowList() {
    lastWindow().spec.accessible = false;
    return *this;
}

DesktopBuilder& DesktopBuilder::onlyInAccessibility() {
    lastWindow().spec.listed = false;
    return *this;
}

DesktopBuilder& DesktopBuilder::stageManagerThumbnail() {
    lastWindow().spec.stageManagerThumbnail = true;
    return *this;
}

DesktopBuilder& DesktopBuilder::screenTimeBlocked() {
    lastWindow().screenTimeBlocked = true;
    return *this;
}

DesktopBuilder& DesktopBuilder::sheet(const std::string& title) {
    lastWindow().sheets.push_back(title);
    return *this;
}

DesktopBuilder& DesktopBuilder::tabs(const std::vector<std::string>& titles, std::size_t selected) {
    PendingWindow& window = lastWindow();
    window.tabs = PendingWindow::Tabs::native;
    window.tabTitles = titles;
    window.selectedTab = selected;
    return *this;
}

DesktopBuilder& DesktopBuilder::inWindowTabs(const std::vector<std::string>& titles,
                                             std::size_t selected) {
    PendingWindow& window = lastWindow();
    window.tabs = PendingWindow::Tabs::inWindow;
    window.tabTitles = titles;
    window.selectedTab = selected;
    return *this;
}

DesktopBuilder& DesktopBuilder::explicitTabs(const std::vector<std::string>& titles,
                                             std::size_t selected) {
    PendingWindow& window = lastWindow();
    window.tabs = PendingWindow::Tabs::explicitList;
    window.tabTitles = titles;
    window.selectedTab = selected;
    return *this;
}

DesktopBuilder& DesktopBuilder::displays(std::vector<Display> displays) {
    displays_ = std::move(displays);
    return *this;
}

DesktopBuilder& DesktopBuilder::ownProcess(ProcessIdentifier processIdentifier) {
    ownProcess_ = processIdentifier;
    return *this;
}

DesktopBuilder& DesktopBuilder::activeSpace(int space) {
    activeSpace_ = space;
    return *this;
}

DesktopBuilder& DesktopBuilder::accessibilityTrusted(bool trusted) {
    trusted_ = trusted;
    return *this;
}

DesktopBuilder& DesktopBuilder::screenCaptureGranted(bool granted) {
    screenCaptureGranted_ = granted;
    return *this;
}

std::shared_ptr<SimulatedDesktop> DesktopBuilder::build(std::shared_ptr<Runtime> runtime) {
    auto desktop = SimulatedDesktop::make(std::move(runtime));
    if (displays_) {
        desktop->setDisplays(*displays_);
    }
    if (ownProcess_) {
        // The own process keeps its facts under the number asked for.
        std::lock_guard lock(desktop->mutex_);
        auto node = desktop->processes_.extract(desktop->ownProcess_);
        std::erase(desktop->launchOrder_, desktop->ownProcess_);
        ApplicationSpec own;
        own.bundleIdentifier = node.mapped().facts.bundleIdentifier;
        own.name = node.mapped().facts.localizedName;
        own.activationPolicy = node.mapped().facts.activationPolicy;
        own.processIdentifier = *ownProcess_;
        desktop->ownProcess_ = desktop->addApplicationLocked(own);
    }
    desktop->setAccessibilityTrusted(trusted_);
    desktop->setScreenCaptureGranted(screenCaptureGranted_);

    std::vector<ProcessIdentifier> pids;
    for (const auto& pending : applications_) {
        ProcessIdentifier pid = pending.helper
                                    ? desktop->addHelper(pids[pending.owner], pending.spec)
                                    : desktop->addApplication(pending.spec);
        pids.push_back(pid);
        desktop->setLatency(pid, pending.latency);
        desktop->setUnresponsive(pid, pending.unresponsive);
        for (const auto& window : pending.windows) {
            WindowNumber number = desktop->addWindow(pid, window.spec);
            switch (window.tabs) {
                case PendingWindow::Tabs::native:
                    desktop->makeNativeTabs(number, window.tabTitles, window.selectedTab);
                    break;
                case PendingWindow::Tabs::inWindow:
                    desktop->addInWindowTabs(number, window.tabTitles, window.selectedTab);
                    break;
                case PendingWindow::Tabs::explicitList:
                    desktop->addExplicitTabs(number, window.tabTitles, window.selectedTab);
                    break;
                case PendingWindow::Tabs::none:
                    break;
            }
            for (const auto& sheet : window.sheets) {
                desktop->addSheet(number, sheet);
            }
            if (window.screenTimeBlocked) {
                desktop->blockWithScreenTime(number);
            }
        }
    }

    std::lock_guard lock(desktop->mutex_);
    desktop->activeSpace_ = activeSpace_;
    std::optional<ProcessIdentifier> front;
    if (frontmost_) {
        front = pids[*frontmost_];
    } else {
        for (std::size_t i = 0; i < applications_.size(); ++i) {
            if (applications_[i].spec.activationPolicy == ActivationPolicy::regular &&
                !applications_[i].spec.hidden) {
                front = pids[i];
                break;
            }
        }
    }
    if (front) {
        // The frontmost application's windows are in front of all others.
        std::stable_partition(
            desktop->stacking_.begin(), desktop->stacking_.end(),
            [&](WindowNumber n) { return desktop->windows_.at(n).process == *front; });
        desktop->frontmost_ = front;
    }
    for (auto& [pid, process] : desktop->processes_) {
        for (WindowNumber number : desktop->stacking_) {
            const auto& window = desktop->windows_.at(number);
            if (window.process == pid && window.sheetParent == 0 &&
                desktop->windowCanBeFocused(window)) {
                process.focusedWindow = number;
                break;
            }
        }
    }
    return desktop;
}

}  // namespace vorsett
