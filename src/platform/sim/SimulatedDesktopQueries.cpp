#include "platform/sim/SimulatedDesktop.h"

#include <algorithm>

#include "platform/sim/SimulatedPorts.h"

namespace vorsett {

// ---- Knobs ---------------------------------------------------------------------

void SimulatedDesktop::setLatency(ProcessIdentifier process, double seconds) {
    std::lock_guard lock(mutex_);
    if (Process* found = findProcess(process)) {
        found->latency = seconds;
    }
}

void SimulatedDesktop::setUnresponsive(ProcessIdentifier process, bool unresponsive) {
    std::lock_guard lock(mutex_);
    if (Process* found = findProcess(process)) {
        found->unresponsive = unresponsive;
    }
}

void SimulatedDesktop::failRequests(ProcessIdentifier process, AXError error) {
    std::lock_guard lock(mutex_);
    if (Process* found = findProcess(process)) {
        found->failingRequests = error;
    }
}

void SimulatedDesktop::failAttribute(const AXElement& element, const std::string& attribute,
                                     AXError error) {
    std::lock_guard lock(mutex_);
    if (auto node = nodeOf(element)) {
        node->failingAttributes[attribute] = error;
    }
}

void SimulatedDesktop::answerActionLate(const AXElement& element, const std::string& action) {
    std::lock_guard lock(mutex_);
    if (auto node = nodeOf(element)) {
        node->lateActions.insert(action);
    }
}

void SimulatedDesktop::clearFailure(const AXElement& element, const std::string& attribute) {
    std::lock_guard lock(mutex_);
    if (auto node = nodeOf(element)) {
        node->failingAttributes.erase(attribute);
    }
}

void SimulatedDesktop::setAttribute(const AXElement& element, const std::string& attribute,
                                    std::optional<AXValue> value) {
    std::lock_guard lock(mutex_);
    if (auto node = nodeOf(element)) {
        node->customAttributes[attribute] = std::move(value);
    }
}

void SimulatedDesktop::removeAttribute(const AXElement& element, const std::string& attribute) {
    std::lock_guard lock(mutex_);
    if (auto node = nodeOf(element)) {
        node->customAttributes.erase(attribute);
    }
}

void SimulatedDesktop::onAction(const AXElement& element, const std::string& action,
                                std::function<void()> handler) {
    std::lock_guard lock(mutex_);
    if (auto node = nodeOf(element)) {
        if (std::find(node->customActions.begin(), node->customActions.end(), action) ==
            node->customActions.end()) {
            node->customActions.push_back(action);
        }
        node->actionHandlers[action] = std::move(handler);
    }
}

void SimulatedDesktop::setObserverCreationFails(ProcessIdentifier process, bool fails) {
    std::lock_guard lock(mutex_);
    if (Process* found = findProcess(process)) {
        found->observerCreationFails = fails;
    }
}

void SimulatedDesktop::setNotificationUnsupported(ProcessIdentifier process,
                                                  const std::string& name) {
    std::lock_guard lock(mutex_);
    if (Process* found = findProcess(process)) {
        found->unsupportedNotifications.insert(name);
    }
}

void SimulatedDesktop::failRegistrations(ProcessIdentifier process, AXError error) {
    std::lock_guard lock(mutex_);
    if (Process* found = findProcess(process)) {
        found->failingRegistrations = error;
    }
}

void SimulatedDesktop::setAccessibilityTrusted(bool trusted) {
    std::lock_guard lock(mutex_);
    trusted_ = trusted;
}

void SimulatedDesktop::setScreenCaptureGranted(bool granted) {
    std::lock_guard lock(mutex_);
    screenCaptureGranted_ = granted;
}

void SimulatedDesktop::setScreenCaptureGrantedOnRequest(bool granted) {
    std::lock_guard lock(mutex_);
    screenCaptureGrantedOnRequest_ = granted;
}

void SimulatedDesktop::setWindowListAvailable(bool available) {
    std::lock_guard lock(mutex_);
    windowListAvailable_ = available;
}

void SimulatedDesktop::setSessionDictionaryAvailable(bool available) {
    std::lock_guard lock(mutex_);
    sessionDictionaryAvailable_ = available;
}

void SimulatedDesktop::setWindowNumberReadable(WindowNumber number, bool readable) {
    std::lock_guard lock(mutex_);
    window(number).numberReadable = readable;
}

void SimulatedDesktop::setAccessibilityListsOtherSpaces(bool lists) {
    std::lock_guard lock(mutex_);
    accessibilityListsOtherSpaces_ = lists;
}

void SimulatedDesktop::setPrivateFunctionMissing(const std::string& symbolOrLibrary, bool missing) {
    std::lock_guard lock(mutex_);
    if (missing) {
        missingPrivateFunctions_.insert(symbolOrLibrary);
    } else {
        missingPrivateFunctions_.erase(symbolOrLibrary);
    }
}

// ---- Looking at the world --------------------------------------------------------

ProcessIdentifier SimulatedDesktop::ownProcessIdentifier() const {
    std::lock_guard lock(mutex_);
    return ownProcess_;
}

std::optional<ProcessIdentifier> SimulatedDesktop::processNamed(
    const std::string& bundleIdentifier) const {
    std::lock_guard lock(mutex_);
    for (const auto& [pid, process] : processes_) {
        if (process.facts.bundleIdentifier == bundleIdentifier && !process.facts.isTerminated) {
            return pid;
        }
    }
    return std::nullopt;
}

std::optional<WindowNumber> SimulatedDesktop::windowTitled(const std::string& title) const {
    std::lock_guard lock(mutex_);
    for (const auto& [number, window] : windows_) {
        if (window.spec.title == title) {
            return number;
        }
    }
    return std::nullopt;
}

std::vector<WindowNumber> SimulatedDesktop::windowsOf(ProcessIdentifier process) const {
    std::lock_guard lock(mutex_);
    std::vector<WindowNumber> result;
    for (WindowNumber number : stacking_) {
        if (windows_.at(number).process == process) {
            result.push_back(number);
        }
    }
    return result;
}

std::optional<ProcessIdentifier> SimulatedDesktop::frontmostProcess() const {
    std::lock_guard lock(mutex_);
    return frontmost_;
}

std::optional<WindowNumber> SimulatedDesktop::focusedWindow(ProcessIdentifier process) const {
    std::lock_guard lock(mutex_);
    const Process* found = findProcess(process);
    if (found == nullptr || found->focusedWindow == 0) {
        return std::nullopt;
    }
    return found->focusedWindow;
}

std::vector<WindowNumber> SimulatedDesktop::stackingOrder() const {
    std::lock_guard lock(mutex_);
    return stacking_;
}

Rect SimulatedDesktop::frame(WindowNumber number) const {
    std::lock_guard lock(mutex_);
    const Window* found = findWindow(number);
    return found ? found->spec.frame : Rect{};
}

bool SimulatedDesktop::isMinimized(WindowNumber number) const {
    std::lock_guard lock(mutex_);
    const Window* found = findWindow(number);
    return found != nullptr && found->spec.minimized;
}

bool SimulatedDesktop::isOnScreen(WindowNumber number) const {
    std::lock_guard lock(mutex_);
    const Window* found = findWindow(number);
    return found != nullptr && windowIsOnScreen(*found);
}

std::string SimulatedDesktop::title(WindowNumber number) const {
    std::lock_guard lock(mutex_);
    const Window* found = findWindow(number);
    return found ? found->spec.title : std::string();
}

AXElement SimulatedDesktop::applicationElement(ProcessIdentifier process) const {
    std::lock_guard lock(mutex_);
    const Process* found = findProcess(process);
    return found ? AXElement(found->applicationNode) : AXElement();
}

AXElement SimulatedDesktop::windowElement(WindowNumber number) const {
    std::lock_guard lock(mutex_);
    const Window* found = findWindow(number);
    return found ? AXElement(found->node) : AXElement();
}

AXElement SimulatedDesktop::minimizeButtonElement(WindowNumber number) const {
    std::lock_guard lock(mutex_);
    const Window* found = findWindow(number);
    return found && found->minimizeButton ? AXElement(found->minimizeButton) : AXElement();
}

AXElement SimulatedDesktop::tabGroupElement(WindowNumber number) const {
    std::lock_guard lock(mutex_);
    const Window* found = findWindow(number);
    if (found == nullptr) {
        return AXElement();
    }
    const TabSet* set = findTabSet(found->nativeTabSet ? found->nativeTabSet : found->ownTabSet);
    return set ? AXElement(set->groupNode) : AXElement();
}

std::vector<AXElement> SimulatedDesktop::tabElements(WindowNumber number) const {
    std::lock_guard lock(mutex_);
    std::vector<AXElement> result;
    const Window* found = findWindow(number);
    if (found == nullptr) {
        return result;
    }
    if (const TabSet* set =
            findTabSet(found->nativeTabSet ? found->nativeTabSet : found->ownTabSet)) {
        for (const auto& button : set->buttons) {
            result.emplace_back(button);
        }
    }
    return result;
}

float SimulatedDesktop::messagingTimeout(const AXElement& element) const {
    std::lock_guard lock(mutex_);
    auto node = nodeOf(element);
    return node ? node->messagingTimeout : 0;
}

std::int64_t SimulatedDesktop::requestsServed() const {
    std::lock_guard lock(mutex_);
    return requestsServed_;
}

std::int64_t SimulatedDesktop::requestsServed(ProcessIdentifier process) const {
    std::lock_guard lock(mutex_);
    const Process* found = findProcess(process);
    return found ? found->requestsServed : 0;
}

std::vector<std::pair<AXElement, std::string>> SimulatedDesktop::performedActions() const {
    std::lock_guard lock(mutex_);
    return performedActions_;
}

int SimulatedDesktop::accessibilityPromptCount() const {
    std::lock_guard lock(mutex_);
    return promptCount_;
}

int SimulatedDesktop::screenCaptureRequestCount() const {
    std::lock_guard lock(mutex_);
    return screenCaptureRequests_;
}

void SimulatedDesktop::setOpenURLFailure(std::optional<WorkspaceOpenError> failure) {
    std::lock_guard lock(mutex_);
    openURLFailure_ = std::move(failure);
}

std::vector<std::string> SimulatedDesktop::openedURLs() const {
    std::lock_guard lock(mutex_);
    return openedURLs_;
}

std::vector<EventRecordBytes> SimulatedDesktop::postedEventRecords() const {
    std::lock_guard lock(mutex_);
    return postedEventRecords_;
}

std::vector<SimulatedDesktop::FrontProcessCall> SimulatedDesktop::frontProcessCalls() const {
    std::lock_guard lock(mutex_);
    return frontProcessCalls_;
}

}  // namespace vorsett
