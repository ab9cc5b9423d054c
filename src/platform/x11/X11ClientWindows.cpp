#include "platform/x11/X11ClientWindows.h"

#include <algorithm>
#include <set>

namespace vorsett {

X11ClientWindows::State::State()
    : clients_(std::make_shared<const Clients>()), order_(std::make_shared<const Order>()) {}

const X11ClientWindows::Client* X11ClientWindows::State::client(xcb_window_t window) const {
    auto found = clients_->find(window);
    return found != clients_->end() ? &found->second : nullptr;
}

std::optional<ProcessIdentifier> X11ClientWindows::State::processOf(xcb_window_t window) const {
    const Client* found = client(window);
    return found != nullptr ? found->processIdentifier : std::nullopt;
}

const std::vector<xcb_window_t>& X11ClientWindows::State::windowsOf(
    ProcessIdentifier processIdentifier) const {
    static const std::vector<xcb_window_t> none;
    auto found = order_->byProcess.find(processIdentifier);
    return found != order_->byProcess.end() ? found->second : none;
}

std::optional<ProcessIdentifier> X11ClientWindows::State::activeProcess() const {
    return active_ ? processOf(*active_) : std::nullopt;
}

std::optional<xcb_window_t> X11ClientWindows::State::oldestWindowOf(
    ProcessIdentifier processIdentifier) const {
    std::optional<xcb_window_t> oldest;
    std::uint64_t joined = 0;
    for (xcb_window_t window : windowsOf(processIdentifier)) {
        const Client& known = clients_->at(window);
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
    std::shared_ptr<const State> current = state();
    const std::set<xcb_window_t> present(listed.begin(), listed.end());
    std::vector<xcb_window_t> joined;
    for (xcb_window_t window : listed) {
        if (current->client(window) == nullptr) {
            joined.push_back(window);
        }
    }
    bool left = false;
    for (const auto& [window, client] : current->clients()) {
        left = left || !present.contains(window);
    }
    if (joined.empty() && !left) {
        // Restacked: the same clients in another order.
        publish(current->clients_, std::move(listed));
        return;
    }
    Clients clients = current->clients();
    std::erase_if(clients, [&](const auto& entry) { return !present.contains(entry.first); });
    // Events are asked for before the facts are read, so a change made after
    // the read is heard of.
    for (xcb_window_t window : joined) {
        xcb_change_window_attributes(connection_.raw(), window, XCB_CW_EVENT_MASK,
                                     &clientEventMask_);
    }
    readFacts(clients, joined);
    publish(std::make_shared<const Clients>(std::move(clients)), std::move(listed));
}

void X11ClientWindows::activeWindowChanged() {
    std::optional<xcb_window_t> active = connection_.activeWindow();
    if (connection_.failed()) {
        return;
    }
    std::shared_ptr<const State> current = state();
    if (current->active_ == active) {
        return;
    }
    State next = *current;
    next.active_ = active;
    publish(std::move(next));
}

void X11ClientWindows::factsChanged(xcb_window_t window) {
    std::shared_ptr<const State> current = state();
    if (current->client(window) == nullptr) {
        return;  // not a managed client (yet): it is read when it joins
    }
    Clients clients = current->clients();
    readFacts(clients, {window});
    publish(std::make_shared<const Clients>(std::move(clients)), current->stacking());
}

void X11ClientWindows::destroyed(xcb_window_t window) {
    std::shared_ptr<const State> current = state();
    if (current->client(window) == nullptr) {
        return;
    }
    Clients clients = current->clients();
    clients.erase(window);
    publish(std::make_shared<const Clients>(std::move(clients)), current->stacking());
}

void X11ClientWindows::readFacts(Clients& clients, const std::vector<xcb_window_t>& windows) {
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
            clients.erase(windows[index]);
            continue;
        }
        Client& client = clients[windows[index]];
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

void X11ClientWindows::publish(std::shared_ptr<const Clients> clients,
                               std::vector<xcb_window_t> stacking) {
    auto order = std::make_shared<State::Order>();
    order->stacking = std::move(stacking);
    std::erase_if(order->stacking, [&](xcb_window_t window) { return !clients->contains(window); });
    for (auto window = order->stacking.rbegin(); window != order->stacking.rend(); ++window) {
        if (std::optional<ProcessIdentifier> pid = clients->at(*window).processIdentifier) {
            order->byProcess[*pid].push_back(*window);
        }
    }
    State next = *state();
    next.clients_ = std::move(clients);
    next.order_ = std::move(order);
    publish(std::move(next));
}

void X11ClientWindows::publish(State next) {
    auto published = std::make_shared<const State>(std::move(next));
    std::lock_guard lock(mutex_);
    state_ = std::move(published);
}

}  // namespace vorsett
