#include "platform/sim/SimulatedDesktop.h"

#include <algorithm>

#include "platform/sim/SimulatedPorts.h"

namespace vorsett {

std::uint64_t SimulatedNode::hashValue() const {
    // splitmix64 of the serial: well spread, never an address, the same in
    // every run.
    std::uint64_t z = serial_ + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::shared_ptr<SimulatedDesktop> SimulatedDesktop::make(std::shared_ptr<Runtime> runtime) {
    std::shared_ptr<SimulatedDesktop> desktop(new SimulatedDesktop(std::move(runtime)));
    return desktop;
}

SimulatedDesktop::SimulatedDesktop(std::shared_ptr<Runtime> runtime)
    : runtime_(std::move(runtime)) {
    accessibility_ = std::make_shared<SimulatedAccessibility>(*this);
    windowServer_ = std::make_shared<SimulatedWindowServer>(*this);
    workspace_ = std::make_shared<SimulatedWorkspace>(*this);
    privateFunctions_ = std::make_shared<SimulatedPrivateFunctions>(*this);
    processInfo_ = std::make_shared<SimulatedProcessInfo>(*this);
    displays_.push_back(Display{1, Rect{0, 0, 1440, 900}, true, false});
    // The system's own application switcher keys: Command-Tab and
    // Command-Shift-Tab.
    symbolicHotKeys_[1] = SymbolicHotKey{48, 0x100000, true};
    symbolicHotKeys_[2] = SymbolicHotKey{48, 0x120000, true};
    std::lock_guard lock(mutex_);
    ApplicationSpec own;
    own.bundleIdentifier = "app.quorvell.Vorsett";
    own.name = "Vorsett";
    own.processIdentifier = 900;
    own.activationPolicy = ActivationPolicy::accessory;
    ownProcess_ = addApplicationLocked(own);
}

SimulatedDesktop::~SimulatedDesktop() {
    // Custom attributes may hold elements of other nodes; emptying them breaks
    // the cycles so that every node is freed.
    for (auto& node : allNodes_) {
        node->customAttributes.clear();
        node->customChildren.clear();
    }
}

Runtime& SimulatedDesktop::runtime() const { return runtime_ ? *runtime_ : Installed<Runtime>::get(); }

// ---- Ports -----------------------------------------------------------------

std::shared_ptr<Accessibility> SimulatedDesktop::accessibility() {
    return std::shared_ptr<Accessibility>(shared_from_this(), accessibility_.get());
}

std::shared_ptr<WindowServer> SimulatedDesktop::windowServer() {
    return std::shared_ptr<WindowServer>(shared_from_this(), windowServer_.get());
}

std::shared_ptr<Workspace> SimulatedDesktop::workspace() {
    return std::shared_ptr<Workspace>(shared_from_this(), workspace_.get());
}

std::shared_ptr<PrivateFunctions> SimulatedDesktop::privateFunctions() {
    return std::shared_ptr<PrivateFunctions>(shared_from_this(), privateFunctions_.get());
}

std::shared_ptr<ProcessInfo> SimulatedDesktop::processInfo() {
    return std::shared_ptr<ProcessInfo>(shared_from_this(), processInfo_.get());
}

SimulatedProcessInfo& SimulatedDesktop::simulatedProcessInfo() { return *processInfo_; }

SimulatedDesktop::Installation::Installation(SimulatedDesktop& desktop)
    : accessibility_(desktop.accessibility()),
      windowServer_(desktop.windowServer()),
      workspace_(desktop.workspace()),
      privateFunctions_(desktop.privateFunctions()),
      processInfo_(desktop.processInfo()) {}

std::unique_ptr<SimulatedDesktop::Installation> SimulatedDesktop::install() {
    return std::make_unique<Installation>(*this);
}

// ---- Internal lookups --------------------------------------------------------

std::shared_ptr<SimulatedNode> SimulatedDesktop::makeNode(ProcessIdentifier process,
                                                          SimulatedNode::Kind kind) {
    auto node = std::make_shared<SimulatedNode>(nextSerial_++, process, kind);
    allNodes_.push_back(node);
    return node;
}

SimulatedDesktop::Process* SimulatedDesktop::findProcess(ProcessIdentifier process) {
    auto found = processes_.find(process);
    return found == processes_.end() ? nullptr : &found->second;
}

const SimulatedDesktop::Process* SimulatedDesktop::findProcess(ProcessIdentifier process) const {
    auto found = processes_.find(process);
    return found == processes_.end() ? nullptr : &found->second;
}

SimulatedDesktop::Window* SimulatedDesktop::findWindow(WindowNumber window) {
    auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : &found->second;
}

const SimulatedDesktop::Window* SimulatedDesktop::findWindow(WindowNumber window) const {
    auto found = windows_.find(window);
    return found == windows_.end() ? nullptr : &found->second;
}

SimulatedDesktop::Window& SimulatedDesktop::window(WindowNumber number) {
    Window* found = findWindow(number);
    if (found == nullptr) {
        std::fprintf(stderr, "vorsett: simulated desktop has no window %u\n", number);
        std::abort();
    }
    return *found;
}

SimulatedDesktop::TabSet* SimulatedDesktop::findTabSet(std::uint64_t identifier) {
    auto found = tabSets_.find(identifier);
    return found == tabSets_.end() ? nullptr : &found->second;
}

const SimulatedDesktop::TabSet* SimulatedDesktop::findTabSet(std::uint64_t identifier) const {
    auto found = tabSets_.find(identifier);
    return found == tabSets_.end() ? nullptr : &found->second;
}

std::optional<RunningApplication> SimulatedDesktop::snapshot(ProcessIdentifier process) const {
    const Process* found = findProcess(process);
    if (found == nullptr) {
        return std::nullopt;
    }
    RunningApplication facts = found->facts;
    facts.isActive = frontmost_ == process;
    return facts;
}

bool SimulatedDesktop::privateFunctionMissing(const std::string& symbol,
                                              const std::string& library) const {
    return missingPrivateFunctions_.count(symbol) > 0 || missingPrivateFunctions_.count(library) > 0;
}

void SimulatedDesktop::flush(Outbox& outbox) {
    for (auto& work : outbox) {
        work();
    }
    outbox.clear();
}

// ---- Building ------------------------------------------------------------------

ProcessIdentifier SimulatedDesktop::addApplicationLocked(ApplicationSpec spec) {
    ProcessIdentifier pid = spec.processIdentifier;
    if (pid == 0 || processes_.count(pid) > 0) {
        while (processes_.count(nextProcess_) > 0) {
            ++nextProcess_;
        }
        pid = nextProcess_++;
    }
    Process process;
    process.facts.processIdentifier = pid;
    process.facts.bundleIdentifier = spec.bundleIdentifier;
    process.facts.localizedName = spec.name;
    process.facts.icon = spec.icon;
    process.facts.activationPolicy = spec.activationPolicy;
    process.facts.isHidden = spec.hidden;
    std::string name = spec.name.value_or("Application " + std::to_string(pid));
    process.facts.bundleLocation =
        spec.bundleLocation ? spec.bundleLocation : std::optional("/Applications/" + name + ".app");
    process.facts.executableLocation =
        spec.executableLocation
            ? spec.executableLocation
            : std::optional(*process.facts.bundleLocation + "/Contents/MacOS/" + name);
    if (!process.facts.icon) {
        process.facts.icon = IconHandle{static_cast<std::uint64_t>(pid)};
    }
    process.applicationNode = makeNode(pid, SimulatedNode::Kind::application);
    processes_.emplace(pid, std::move(process));
    launchOrder_.push_back(pid);
    return pid;
}

ProcessIdentifier SimulatedDesktop::addApplication(ApplicationSpec spec) {
    std::lock_guard lock(mutex_);
    return addApplicationLocked(std::move(spec));
}

ProcessIdentifier SimulatedDesktop::addHelper(ProcessIdentifier owner, ApplicationSpec spec) {
    std::lock_guard lock(mutex_);
    const Process* parent = findProcess(owner);
    if (parent != nullptr && parent->facts.bundleLocation && !spec.bundleLocation) {
        spec.bundleLocation = *parent->facts.bundleLocation + "/Contents/Frameworks/" +
                              spec.name.value_or("Helper") + ".app";
    }
    if (spec.activationPolicy == ActivationPolicy::regular) {
        spec.activationPolicy = ActivationPolicy::accessory;
    }
    return addApplicationLocked(std::move(spec));
}

WindowNumber SimulatedDesktop::addWindowLocked(ProcessIdentifier process, WindowSpec spec) {
    WindowNumber number = spec.number;
    if (number == 0 || windows_.count(number) > 0) {
        while (windows_.count(nextWindow_) > 0) {
            ++nextWindow_;
        }
        number = nextWindow_++;
    }
    spec.number = number;
    Window window;
    window.number = number;
    window.process = process;
    window.spec = std::move(spec);
    window.node = makeNode(process, SimulatedNode::Kind::window);
    window.node->window = number;
    if (window.spec.hasMinimizeButton) {
        window.minimizeButton = makeNode(process, SimulatedNode::Kind::minimizeButton);
        window.minimizeButton->window = number;
    }
    windows_.emplace(number, std::move(window));
    return number;
}

WindowNumber SimulatedDesktop::addWindow(ProcessIdentifier process, WindowSpec spec) {
    std::lock_guard lock(mutex_);
    WindowNumber number = addWindowLocked(process, std::move(spec));
    // Windows added while building stack behind the ones added before.
    stacking_.push_back(number);
    return number;
}

std::vector<WindowNumber> SimulatedDesktop::makeNativeTabs(WindowNumber first,
                                                           const std::vector<std::string>& titles,
                                                           std::size_t selected) {
    std::lock_guard lock(mutex_);
    Window& host = window(first);
    TabSet set;
    set.identifier = nextTabSet_++;
    set.process = host.process;
    set.style = TabSet::Style::native;
    set.titles = titles;
    set.selected = std::min(selected, titles.empty() ? 0 : titles.size() - 1);
    set.groupNode = makeNode(host.process, SimulatedNode::Kind::tabGroup);
    set.groupNode->tabSet = set.identifier;
    host.nativeTabSet = set.identifier;
    if (!titles.empty()) {
        host.spec.title = titles[0];
    }
    set.windows.push_back(first);
    auto position = std::find(stacking_.begin(), stacking_.end(), first);
    std::size_t insertAt = position == stacking_.end() ? stacking_.size()
                                                        : static_cast<std::size_t>(
                                                              position - stacking_.begin()) + 1;
    for (std::size_t i = 1; i < titles.size(); ++i) {
        WindowSpec spec = window(first).spec;
        spec.number = 0;
        spec.title = titles[i];
        spec.windowListTitle.reset();
        WindowNumber number = addWindowLocked(set.process, spec);
        window(number).nativeTabSet = set.identifier;
        set.windows.push_back(number);
        stacking_.insert(stacking_.begin() + static_cast<std::ptrdiff_t>(insertAt++), number);
    }
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto button = makeNode(set.process, SimulatedNode::Kind::tabButton);
        button->tabSet = set.identifier;
        set.buttons.push_back(button);
    }
    std::vector<WindowNumber> members = set.windows;
    WindowNumber shown = set.windows[set.selected];
    tabSets_.emplace(set.identifier, std::move(set));
    // The selected tab's window is the one in front.
    auto shownAt = std::find(stacking_.begin(), stacking_.end(), shown);
    auto firstAt = std::find(stacking_.begin(), stacking_.end(), first);
    if (shownAt != stacking_.end() && firstAt != stacking_.end()) {
        std::iter_swap(shownAt, firstAt);
    }
    return members;
}

void SimulatedDesktop::addInWindowTabs(WindowNumber number, const std::vector<std::string>& titles,
                                       std::size_t selected) {
    std::lock_guard lock(mutex_);
    Window& host = window(number);
    TabSet set;
    set.identifier = nextTabSet_++;
    set.process = host.process;
    set.style = TabSet::Style::inWindow;
    set.windows = {number};
    set.titles = titles;
    set.selected = std::min(selected, titles.empty() ? 0 : titles.size() - 1);
    set.groupNode = makeNode(host.process, SimulatedNode::Kind::tabGroup);
    set.groupNode->tabSet = set.identifier;
    set.groupNode->window = number;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        auto button = makeNode(set.process, SimulatedNode::Kind::tabButton);
        button->tabSet = set.identifier;
        button->window = number;
        set.buttons.push_back(button);
    }
    if (!titles.empty()) {
        host.spec.title = titles[set.selected];
    }
    host.ownTabSet = set.identifier;
    tabSets_.emplace(set.identifier, std::move(set));
}

void SimulatedDesktop::addExplicitTabs(WindowNumber number, const std::vector<std::string>& titles,
                                       std::size_t selected) {
    addInWindowTabs(number, titles, selected);
    std::lock_guard lock(mutex_);
    TabSet& set = tabSets_.at(window(number).ownTabSet);
    set.style = TabSet::Style::explicitList;
}

WindowNumber SimulatedDesktop::addSheet(WindowNumber parentNumber, const std::string& title) {
    std::lock_guard lock(mutex_);
    Window& parent = window(parentNumber);
    WindowSpec spec;
    spec.title = title;
    Rect frame = parent.spec.frame;
    spec.frame = Rect{frame.origin.x + (frame.width() - 400) / 2, frame.origin.y + 28, 400, 200};
    spec.role = "AXSheet";
    spec.subrole.reset();
    spec.hasMinimizeButton = false;
    spec.space = parent.spec.space;
    ProcessIdentifier process = parent.process;
    WindowNumber number = addWindowLocked(process, spec);
    window(number).sheetParent = parentNumber;
    window(parentNumber).sheets.push_back(number);
    auto at = std::find(stacking_.begin(), stacking_.end(), parentNumber);
    stacking_.insert(at, number);
    return number;
}

AXElement SimulatedDesktop::addCustomElement(const AXElement& parent, const std::string& role,
                                             std::map<std::string, AXValue> attributes,
                                             std::vector<std::string> actions) {
    std::lock_guard lock(mutex_);
    auto parentNode = nodeOf(parent);
    if (!parentNode) {
        return AXElement();
    }
    auto node = makeNode(parentNode->processIdentifier(), SimulatedNode::Kind::custom);
    node->window = parentNode->window;
    node->customAttributes["AXRole"] = AXValue(role);
    for (auto& [name, value] : attributes) {
        node->customAttributes[name] = std::move(value);
    }
    node->customActions = std::move(actions);
    node->customParent = parentNode;
    parentNode->customChildren.push_back(node);
    return AXElement(node);
}

void SimulatedDesktop::setDisplays(std::vector<Display> displays) {
    std::lock_guard lock(mutex_);
    displays_ = std::move(displays);
}

void SimulatedDesktop::setOwnProcess(ProcessIdentifier process) {
    std::lock_guard lock(mutex_);
    ownProcess_ = process;
}

void SimulatedDesktop::setSymbolicHotKey(std::int32_t hotKey, std::uint16_t keyCode,
                                         std::uint32_t modifiers, bool enabled) {
    std::lock_guard lock(mutex_);
    symbolicHotKeys_[hotKey] = SymbolicHotKey{keyCode, modifiers, enabled};
}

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

void SimulatedDesktop::setPrivateFunctionMissing(const std::string& symbolOrLibrary,
                                                 bool missing) {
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

int SimulatedDesktop::accessibilityPromptCount() const {
    std::lock_guard lock(mutex_);
    return promptCount_;
}

int SimulatedDesktop::screenCaptureRequestCount() const {
    std::lock_guard lock(mutex_);
    return screenCaptureRequests_;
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
