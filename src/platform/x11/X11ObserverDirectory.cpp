#include "platform/x11/X11ObserverDirectory.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/x11/X11AccessibilityObserver.h"

namespace vorsett {

std::shared_ptr<X11ObserverDirectory> X11ObserverDirectory::start(
    std::shared_ptr<X11EventHub> hub) {
    std::shared_ptr<X11ObserverDirectory> directory(new X11ObserverDirectory(std::move(hub)));
    std::weak_ptr<X11ObserverDirectory> weak = directory;
    directory->listenerToken_ =
        directory->hub_->addListener([weak](const X11EventHub::Event& event) {
            if (auto strong = weak.lock()) {
                strong->handle(event);
            }
        });
    return directory;
}

X11ObserverDirectory::X11ObserverDirectory(std::shared_ptr<X11EventHub> hub)
    : hub_(std::move(hub)),
      clientListAtom_(hub_->connection().atom("_NET_CLIENT_LIST")),
      activeAtom_(hub_->connection().atom("_NET_ACTIVE_WINDOW")),
      last_(hub_->clients().state()) {}

X11ObserverDirectory::~X11ObserverDirectory() {
    hub_->removeListener(listenerToken_);
}

void X11ObserverDirectory::add(ProcessIdentifier processIdentifier,
                               const std::shared_ptr<X11AccessibilityObserver>& observer) {
    std::lock_guard lock(mutex_);
    observers_.emplace(processIdentifier, observer);
}

void X11ObserverDirectory::remove(ProcessIdentifier processIdentifier,
                                  const X11AccessibilityObserver* observer) {
    std::lock_guard lock(mutex_);
    auto [first, last] = observers_.equal_range(processIdentifier);
    for (auto entry = first; entry != last;) {
        std::shared_ptr<X11AccessibilityObserver> known = entry->second.lock();
        entry = !known || known.get() == observer ? observers_.erase(entry) : std::next(entry);
    }
}

void X11ObserverDirectory::handle(const X11EventHub::Event& event) {
    std::shared_ptr<const X11ClientWindows::State> now = hub_->clients().state();
    std::shared_ptr<const X11ClientWindows::State> before = std::exchange(last_, now);
    // The processes whose windows came or went since the last event, whatever
    // event brought the change (the stacking order's notice may come before
    // the client list's): each hears of it as a change of the client list.
    std::set<ProcessIdentifier> regrouped;
    if (&before->byProcess() != &now->byProcess()) {
        regrouped = regroup(*before, *now);
    }
    std::set<ProcessIdentifier> concerned;
    const bool aboutRoot = event.window == hub_->connection().root();
    if (aboutRoot) {
        if (event.kind == X11EventHub::Event::Kind::propertyChanged && event.atom == activeAtom_) {
            for (std::optional<ProcessIdentifier> pid :
                 {before->activeProcess(), now->activeProcess()}) {
                if (pid) {
                    concerned.insert(*pid);
                }
            }
        }
    } else if (std::optional<ProcessIdentifier> pid = now->processOf(event.window)) {
        concerned.insert(*pid);
    } else if (std::optional<ProcessIdentifier> gone = before->processOf(event.window)) {
        concerned.insert(*gone);
    } else if (auto left = departed_.find(event.window); left != departed_.end()) {
        concerned.insert(left->second);
    }
    if (event.kind == X11EventHub::Event::Kind::destroyed) {
        departed_.erase(event.window);
    }
    hand(regrouped,
         {X11EventHub::Event::Kind::propertyChanged, hub_->connection().root(), clientListAtom_});
    hand(concerned, event);
}

std::set<ProcessIdentifier> X11ObserverDirectory::regroup(const X11ClientWindows::State& before,
                                                          const X11ClientWindows::State& now) {
    std::set<ProcessIdentifier> pids;
    for (const auto& [pid, windows] : now.byProcess()) {
        pids.insert(pid);
    }
    for (const auto& [pid, windows] : before.byProcess()) {
        pids.insert(pid);
    }
    std::set<ProcessIdentifier> regrouped;
    for (ProcessIdentifier pid : pids) {
        std::vector<xcb_window_t> was = before.windowsOf(pid);
        std::vector<xcb_window_t> is = now.windowsOf(pid);
        std::sort(was.begin(), was.end());
        std::sort(is.begin(), is.end());
        if (was == is) {
            continue;
        }
        regrouped.insert(pid);
        // A window taken off the list (withdrawn) is still its process's
        // until it is destroyed, which its observers are told of.
        for (xcb_window_t window : was) {
            if (!std::binary_search(is.begin(), is.end(), window)) {
                departed_[window] = pid;
            }
        }
        for (xcb_window_t window : is) {
            departed_.erase(window);
        }
    }
    return regrouped;
}

void X11ObserverDirectory::hand(const std::set<ProcessIdentifier>& concerned,
                                const X11EventHub::Event& event) {
    if (concerned.empty()) {
        return;
    }
    std::vector<std::shared_ptr<X11AccessibilityObserver>> handed;
    {
        std::lock_guard lock(mutex_);
        for (ProcessIdentifier pid : concerned) {
            auto [first, last] = observers_.equal_range(pid);
            for (auto entry = first; entry != last; ++entry) {
                if (std::shared_ptr<X11AccessibilityObserver> observer = entry->second.lock()) {
                    handed.push_back(std::move(observer));
                }
            }
        }
    }
    // Without the lock: an observer let go here ends here, and asks to be
    // removed.
    for (const std::shared_ptr<X11AccessibilityObserver>& observer : handed) {
        observer->handle(event);
    }
}

}  // namespace vorsett
