#pragma once

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "control/WindowActivationSystem.h"
#include "control/WindowActivator.h"
#include "platform/Runtime.h"

namespace vorsett::test {

// Platform operations that answer as a test scripts them and note every call, in order:
// "<operation>:<process>" for the application calls ("running", "unhide", "activate"),
// "makeKey:<window number>", and "<operation>:<window title>" for the others ("focus",
// "valid", "unminimize", "press", "raise"). Focus queries answer the scripted verdicts of
// their window in turn, repeating the last; a window without a script is never confirmed.
// The make-key call succeeds and a press succeeds only on an action element, unless the
// test says otherwise. Queries and the make-key call may be given a cost in seconds,
// charged to the runtime's clock. Thread-safe.
class FakeActivationSystem final : public WindowActivationSystem {
  public:
    void scriptFocus(const std::string& title, std::vector<WindowActivationResult> verdicts) {
        std::lock_guard lock(mutex_);
        verdicts_[title] = std::deque<WindowActivationResult>(verdicts.begin(), verdicts.end());
    }
    void setCosts(double makeKey, double focusQuery) {
        std::lock_guard lock(mutex_);
        makeKeyCost_ = makeKey;
        focusQueryCost_ = focusQuery;
    }
    void setMakesKey(bool makesKey) {
        std::lock_guard lock(mutex_);
        makesKey_ = makesKey;
    }
    // Every press answers this, whatever the window.
    void setPresses(bool presses) {
        setPressOutcome(presses ? PressOutcome::pressed : PressOutcome::notPressed);
    }
    void setPressOutcome(PressOutcome outcome) {
        std::lock_guard lock(mutex_);
        presses_ = outcome;
    }
    // Runs at every call, on the caller's queue, once the call is noted and before it
    // answers.
    void onCall(std::function<void(const std::string& call)> hook) {
        std::lock_guard lock(mutex_);
        hook_ = std::move(hook);
    }

    // The activator's chat-server and workspace routes, noted as "server:<title>" and
    // "fresh:<title>" like the platform calls; both succeed.
    WindowActivator::ServerActivation serverRoute() {
        return [this](const WindowModel& window, const std::function<bool()>&) {
            note("server", window.title);
            return true;
        };
    }
    WindowActivator::MenuItemPress freshMenuItemRoute() {
        return [this](const WindowModel& window) {
            note("fresh", window.title);
            return true;
        };
    }

    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    int count(const std::string& call) const {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& made : calls_) {
            n += made == call ? 1 : 0;
        }
        return n;
    }

    bool isApplicationRunning(ProcessIdentifier pid) override {
        note("running", std::to_string(pid));
        return true;
    }
    void unhideApplication(ProcessIdentifier pid) override { note("unhide", std::to_string(pid)); }
    void activateApplication(const WindowModel& window) override {
        note("activate", std::to_string(window.identity.processIdentifier));
    }
    bool makeWindowFrontAndKey(ProcessIdentifier, WindowNumber number) override {
        note("makeKey", std::to_string(number));
        runtime().sleep(read(makeKeyCost_));
        return read(makesKey_);
    }
    WindowActivationResult focusedWindowMatches(const WindowModel& window) override {
        note("focus", window.title);
        runtime().sleep(read(focusQueryCost_));
        std::lock_guard lock(mutex_);
        auto found = verdicts_.find(window.title);
        if (found == verdicts_.end() || found->second.empty()) {
            return WindowActivationResult::unconfirmed;
        }
        WindowActivationResult verdict = found->second.front();
        if (found->second.size() > 1) {
            found->second.pop_front();
        }
        return verdict;
    }
    bool accessibilityWindowIsValid(const WindowModel& window) override {
        note("valid", window.title);
        return true;
    }
    void unminimizeWindow(const WindowModel& window) override { note("unminimize", window.title); }
    PressOutcome pressWindowMenuItem(const WindowModel& window) override {
        note("press", window.title);
        return read(presses_).value_or(
            window.accessibilityActionElement ? PressOutcome::pressed : PressOutcome::notPressed);
    }
    void raiseAndFocusWindow(const WindowModel& window) override { note("raise", window.title); }

  private:
    void note(const std::string& operation, const std::string& subject) {
        const std::string call = operation + ":" + subject;
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(call);
            hook = hook_;
        }
        if (hook) {
            hook(call);
        }
    }
    template <class T>
    T read(const T& value) const {
        std::lock_guard lock(mutex_);
        return value;
    }

    mutable std::mutex mutex_;
    std::map<std::string, std::deque<WindowActivationResult>> verdicts_;
    std::vector<std::string> calls_;
    std::function<void(const std::string&)> hook_;
    double makeKeyCost_ = 0;
    double focusQueryCost_ = 0;
    bool makesKey_ = true;
    std::optional<PressOutcome> presses_;
};

}  // namespace vorsett::test
