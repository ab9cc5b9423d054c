#pragma once

#include <map>
#include <mutex>

#include "platform/HotKeys.h"

namespace vorsett {

// The hot-key service of an X11 desktop, which has none apart from key
// grabs. System hot keys exist to reach the program while Secure Event Input
// hides keys from the event tap; X11 has no such mode, and the event tap
// grabs the opening shortcuts itself (a second grab of them would only
// compete with it). So registrations are refused, and handlers are kept but
// never called.
class X11HotKeys final : public HotKeys {
  public:
    HandlerToken installHandler(Handler handler) override {
        std::lock_guard lock(mutex_);
        handlers_.emplace(nextToken_, std::move(handler));
        return nextToken_++;
    }
    void removeHandler(HandlerToken token) override {
        std::lock_guard lock(mutex_);
        handlers_.erase(token);
    }
    std::optional<Registration> registerHotKey(std::uint32_t, std::uint32_t, HotKeyID) override {
        return std::nullopt;
    }
    void unregisterHotKey(Registration) override {}

  private:
    std::mutex mutex_;
    std::map<HandlerToken, Handler> handlers_;
    HandlerToken nextToken_ = 1;
};

}  // namespace vorsett
