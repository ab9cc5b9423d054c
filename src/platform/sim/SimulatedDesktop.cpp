#include "platform/sim/SimulatedDesktop.h"

#include <algorithm>

#include "platform/sim/SimulatedKeyboard.h"
#include "platform/Confinement.h"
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
    keyboard_ = std::make_shared<SimulatedKeyboard>(runtime_);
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

Runtime& SimulatedDesktop::runtime() const {
    return runtime_ ? *runtime_ : Installed<Runtime>::get();
}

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

SimulatedProcessInfo& SimulatedDesktop::simulatedProcessInfo() {
    return *processInfo_;
}

SimulatedDesktop::Installation::Installation(SimulatedDesktop& desktop)
    : accessibility_(desktop.accessibility()),
      windowServer_(desktop.windowServer()),
      workspace_(desktop.workspace()),
      privateFunctions_(desktop.privateFunctions()),
      processInfo_(desktop.processInfo()),
      screenCapture_(desktop.screenCapture()),
      eventTap_(desktop.eventTap()),
      hotKeys_(desktop.hotKeys()) {}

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
    return missingPrivateFunctions_.count(symbol) > 0 ||
           missingPrivateFunctions_.count(library) > 0;
}

void SimulatedDesktop::flush(Outbox& outbox) {
    for (auto& work : outbox) {
        work();
    }
    outbox.clear();
}

// ---- Building ------------------------------------------------------------------

ProcessIdentifier SimulatedDesktop::addApplicationLocked(ApplicationSpec spec) {
    VORSETT_ASSERT_LOCK_HELD(mutex_);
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
    VORSETT_ASSERT_LOCK_HELD(mutex_);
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
    std::size_t insertAt = position == stacking_.end()
                               ? stacking_.size()
                               : static_cast<std::size_t>(position - stacking_.begin()) + 1;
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

}  // namespace vorsett
