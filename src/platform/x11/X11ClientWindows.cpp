#include "platform/x11/X11ClientWindows.h"

#include <algorithm>
#include <set>

namespace vorsett {

const X11ClientWindows::Client* X11ClientWindows::State::client(xcb_window_t window) const {
    auto found = clients.find(window);
    return found != clients.end() ? &found->second : nullptr;
}

std::optional<ProcessIdentifier> X11ClientWindows::State::processOf(xcb_window_t window) const {
    const Client* found = client(window);
    return found != nullptr ? found->processIdentifier : std::nullopt;
}

const std::vector<xcb_window_t>& X11ClientWindows::State::windowsOf(
    ProcessIdentifier processIdentifier) const {
    static const std::vector<xcb_window_t> none;
    auto found = byProcess.find(processIdentifier);
    return found != byProcess.end() ? found->second : none;
}

std::optional<ProcessIdentifier> X11ClientWindows::State::activeProcess() const {
    return active ? processOf(*active) : std::nullopt;
}

std::optional<xcb_window_t> X11ClientWindows::State::oldestWindowOf(
    ProcessIdentifier processIdentifier) const {
    std::optional<xcb_window_t> oldest;
    std::uint64_t joined = 0;
    for (xcb_window_t window : windowsOf(processIdentifier)) {
        const Client& known = clients.at(window);
        if (!oldest || known.joined < joined) {
            oldest = window;
            joined = known.joined;
        }
    }
    return oldest;
}

X11ClientWindows::X11ClientWindows(X11Connection& connection, std::uint32_t clientEventMask)
    : connection_(connection),
      clientEventMask_(clientEventMask),
      pidAtom_(connection.atom("_NET_WM_PID")),
      state_(std::make_shared<const State>()) {}

std::shared_ptr<const X11ClientWindows::State> X11ClientWindows::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void X11ClientWindows::readAll() {
    clientListChanged();
    activeWindowChanged();
}

void X11ClientWindows::clientListChanged() {
    std::vector<xcb_window_t> listed = connection_.clientListStacking();
    if (connection_.failed()) {
        return;  // an empty answer, not every window closing
    }
    State next = *state();
    const std::set<xcb_window_t> current(listed.begin(), listed.end());
    std::erase_if(next.clients, [&](const auto& entry) { return !current.contains(entry.first); });
    std::vector<xcb_window_t> joined;
    for (xcb_window_t window : listed) {
        if (!next.clients.contains(window)) {
            joined.push_back(window);
        }
    }
    // Events are asked for before the facts are read, so a change made after
    // the read is heard of.
    for (xcb_window_t window : joined) {
        xcb_change_window_attributes(connection_.raw(), window, XCB_CW_EVENT_MASK,
                                     &clientEventMask_);
    }
    next.stacking = std::move(listed);
    readFacts(next, joined);
    publish(std::move(next));
}

void X11ClientWindows::activeWindowChanged() {
    std::optional<xcb_window_t> active = connection_.activeWindow();
    if (connection_.failed()) {
        return;
    }
    State next = *state();
    if (next.active == active) {
        return;
    }
    next.active = active;
    publish(std::move(next));
}

void X11ClientWindows::factsChanged(xcb_window_t window) {
    std::shared_ptr<const State> current = state();
    if (!current->clients.contains(window)) {
        return;  // not a managed client (yet): it is read when it joins
    }
    State next = *current;
    readFacts(next, {window});
    publish(std::move(next));
}

void X11ClientWindows::destroyed(xcb_window_t window) {
    std::shared_ptr<const State> current = state();
    if (!current->clients.contains(window)) {
        return;
    }
    State next = *current;
    next.clients.erase(window);
    publish(std::move(next));
}

void X11ClientWindows::readFacts(State& next, const std::vector<xcb_window_t>& windows) {
    if (windows.empty()) {
        return;
    }
    std::vector<X11Connection::ClientFacts> facts = connection_.clientFacts(windows);
    if (connection_.failed()) {
        return;
    }
    for (std::size_t index = 0; index < windows.size(); ++index) {
        const X11Connection::ClientFacts& fact = facts[index];
        if (!fact.exists) {
            next.clients.erase(windows[index]);
            continue;
        }
        Client& client = next.clients[windows[index]];
        if (client.joined == 0) {
            client.joined = nextJoined_++;
        }
        client.processIdentifier =
            fact.pid ? std::optional<ProcessIdentifier>(static_cast<ProcessIdentifier>(*fact.pid))
                     : std::nullopt;
        client.instance = fact.windowClass ? fact.windowClass->first : std::string();
        client.className = fact.windowClass ? fact.windowClass->second : std::string();
    }
}

void X11ClientWindows::index(State& state) {
    std::erase_if(state.stacking,
                  [&](xcb_window_t window) { return !state.clients.contains(window); });
    state.byProcess.clear();
    for (auto window = state.stacking.rbegin(); window != state.stacking.rend(); ++window) {
        if (std::optional<ProcessIdentifier> pid = state.clients.at(*window).processIdentifier) {
            state.byProcess[*pid].push_back(*window);
        }
    }
}

void X11ClientWindows::publish(State next) {
    index(next);
    auto published = std::make_shared<const State>(std::move(next));
    std::lock_guard lock(mutex_);
    state_ = std::move(published);
}

}  // namespace vorsett
