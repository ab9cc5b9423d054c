#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>

namespace vorsett {

// Every port of the OS stand-in has one process-wide implementation, as an
// operating system has one. `Installed<Port>` holds it; the program installs
// the real one at start-up and a test installs a simulated one for its own
// lifetime with `ScopedInstall`.
//
// Installation is expected to happen while no other thread uses the port
// (start-up, test set-up); lookups are lock-free and may happen on any thread.
template <class Port>
class Installed {
  public:
    static bool isInstalled() { return current().load(std::memory_order_acquire) != nullptr; }

    // The installed implementation. Using a port that nobody installed is a
    // programming error, reported loudly rather than papered over.
    static Port& get() {
        Port* port = current().load(std::memory_order_acquire);
        if (port == nullptr) {
            std::fprintf(stderr, "vorsett: no implementation installed for %s\n",
                         typeid(Port).name());
            std::abort();
        }
        return *port;
    }

    static std::shared_ptr<Port> shared() {
        std::lock_guard lock(mutex());
        return owner();
    }

    // Installs `port` (which may be null) and hands back the one it replaces.
    static std::shared_ptr<Port> exchange(std::shared_ptr<Port> port) {
        std::lock_guard lock(mutex());
        std::shared_ptr<Port> previous = std::exchange(owner(), std::move(port));
        current().store(owner().get(), std::memory_order_release);
        return previous;
    }

  private:
    static std::atomic<Port*>& current() {
        static std::atomic<Port*> pointer{nullptr};
        return pointer;
    }
    static std::shared_ptr<Port>& owner() {
        static std::shared_ptr<Port> instance;
        return instance;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
};

// Installs an implementation for the lifetime of the object and puts the
// previous one back afterwards.
template <class Port>
class ScopedInstall {
  public:
    explicit ScopedInstall(std::shared_ptr<Port> port)
        : previous_(Installed<Port>::exchange(std::move(port))) {}
    ~ScopedInstall() { Installed<Port>::exchange(std::move(previous_)); }

    ScopedInstall(const ScopedInstall&) = delete;
    ScopedInstall& operator=(const ScopedInstall&) = delete;

  private:
    std::shared_ptr<Port> previous_;
};

}  // namespace vorsett
