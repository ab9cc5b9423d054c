#pragma once

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "control/WindowActivationSystem.h"
#include "platform/Runtime.h"

namespace vorsett::test {

// Platform operations that answer as a test scripts them and note every call as
// "<operation>:<window title>". Focus queries answer the scripted verdicts of their
// window in turn, repeating the last; a window without a script is never confirmed.
// Queries and the make-key call may be given a cost in seconds, charged to the
// runtime's clock. Thread-safe.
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
    // Runs on the activator's queue at every focus query, before it answers.
    void onFocusQuery(std::function<void(const std::string& title)> hook) {
        std::lock_guard lock(mutex_);
        focusHook_ = std::move(hook);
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

    bool isApplicationRunning(ProcessIdentifier) override { return true; }
    void unhideApplication(ProcessIdentifier) override {}
    void activateApplication(ProcessIdentifier) override { note("activate", ""); }
    bool makeWindowFrontAndKey(ProcessIdentifier, WindowNumber number) override {
        note("makeKey", std::to_string(number));
        runtime().sleep(cost(makeKeyCost_));
        return true;
    }
    WindowActivationResult focusedWindowMatches(const WindowModel& window) override {
        note("focus", window.title);
        std::function<void(const std::string&)> hook;
        {
            std::lock_guard lock(mutex_);
            hook = focusHook_;
        }
        if (hook) {
            hook(window.title);
        }
        runtime().sleep(cost(focusQueryCost_));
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
    bool accessibilityWindowIsValid(const WindowModel&) override { return true; }
    void unminimizeWindow(const WindowModel& window) override { note("unminimize", window.title); }
    bool pressWindowMenuItem(const WindowModel& window) override {
        note("press", window.title);
        return window.accessibilityActionElement.has_value();
    }
    void raiseAndFocusWindow(const WindowModel& window) override { note("raise", window.title); }

  private:
    void note(const std::string& operation, const std::string& subject) {
        std::lock_guard lock(mutex_);
        calls_.push_back(operation + ":" + subject);
    }
    double cost(const double& value) const {
        std::lock_guard lock(mutex_);
        return value;
    }

    mutable std::mutex mutex_;
    std::map<std::string, std::deque<WindowActivationResult>> verdicts_;
    std::vector<std::string> calls_;
    std::function<void(const std::string&)> focusHook_;
    double makeKeyCost_ = 0;
    double focusQueryCost_ = 0;
};

}  // namespace vorsett::test
