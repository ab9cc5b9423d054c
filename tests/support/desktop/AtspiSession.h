#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/desktop/AccessibleTree.h"
#include "support/desktop/FixtureApplication.h"

namespace vorsett::test {

// A private D-Bus session for accessibility tests: a session bus of its own
// (which starts the accessibility bus and its registry on demand, and the
// settings service) with runtime and settings folders of its own, and the
// applications started on it, in one process group that ends with the
// session, also when a test fails. While it lives, this process's
// DBUS_SESSION_BUS_ADDRESS names the session's bus, and its XDG_RUNTIME_DIR
// and XDG_CONFIG_HOME the session's folders, so that this process sees the
// desktop settings the session's services keep.
class AtspiSession {
  public:
    // Nothing, with a reason in `whyNot`, when no bus can be started. The
    // bus's services get `runtimeFolder` and `configFolder` as
    // XDG_RUNTIME_DIR and XDG_CONFIG_HOME (where the settings service keeps
    // its database); by default folders of the session's own, removed with it.
    static std::unique_ptr<AtspiSession> start(std::string& whyNot,
                                               const std::string& runtimeFolder = "",
                                               const std::string& configFolder = "");
    ~AtspiSession();
    AtspiSession(const AtspiSession&) = delete;
    AtspiSession& operator=(const AtspiSession&) = delete;

    const std::string& address() const { return address_; }
    pid_t busPid() const { return bus_; }
    const std::string& runtimeFolder() const { return runtimeFolder_; }
    const std::string& configFolder() const { return configFolder_; }
    // Whether the desktop settings database the session's settings service
    // keeps holds `key`: someone set it, rather than leaving its default.
    bool storesSetting(const std::string& key) const;

    // Ends the accessibility bus the way a desktop's service manager does:
    // its launcher is asked to stop (SIGTERM) and takes the bus with it.
    // Returns once both have ended; false when there was no launcher or it
    // did not end. `startAccessibilityBus` starts a new one.
    bool stopAccessibilityBus();
    // Asks the session bus for the accessibility bus's address until it gives
    // one, which starts a new bus when none runs (as an application starting
    // does). False, with the last answer in `whyNot`, when none came.
    bool startAccessibilityBus(std::string& whyNot);
    // Stops the running accessibility service (the bus's launcher, which
    // answers for the bus's status) as `kill -STOP` does, or lets it go on;
    // false when none runs.
    bool pauseAccessibilityService(bool paused);

    // The names of the elements of `role` (an AtspiRole value) that process `pid` publishes
    // on this session's accessibility bus, in tree order, read through a connection of the
    // session's own (made again after the bus restarted); empty while the bus does not answer.
    std::vector<std::string> accessibleNames(pid_t pid, std::uint32_t role);
    // The same elements with their states and frames.
    std::vector<AccessibleTree::Element> accessibleElements(pid_t pid, std::uint32_t role);

    // Starts a fixture application on `display` in the session (see
    // FixtureApplication), the first one once the accessibility bus answers;
    // nothing when it does not report itself ready.
    std::unique_ptr<FixtureApplication> startApplication(FixtureApplication::Options options,
                                                         std::string& whyNot);

    // The tests' first fixture: the Qt one, with "<windows> <tabs>" as
    // `arguments` for more windows. Unless `alwaysOn` is off, its toolkit
    // publishes its tree whether or not accessibility is enabled on the bus.
    bool startFixture(const std::string& display, const std::vector<std::string>& arguments = {},
                      bool alwaysOn = true);
    pid_t fixturePid() const { return fixture_ ? fixture_->pid() : 0; }
    FixtureApplication* fixture() const { return fixture_.get(); }
    // Sends one command line to the first fixture; with `wait`, until it has run.
    bool command(const std::string& line, bool wait = true);
    // Whether the fixture has finished a command nobody waited for; waits
    // for it with `wait`.
    bool finishedCommand(bool wait);

  private:
    AtspiSession() = default;

    // The reader of the session's bus, opened again after the bus restarted; null while the
    // bus does not answer.
    AccessibleTree* tree();

    std::string address_;
    // The process's variables as they were, to put back.
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment_;
    std::string ownFolder_;  // removed with the session
    std::string runtimeFolder_;
    std::string configFolder_;
    pid_t bus_ = 0;
    // Whether the accessibility bus has answered since the session started.
    bool busAnswered_ = false;
    std::unique_ptr<AccessibleTree> tree_;
    std::unique_ptr<FixtureApplication> fixture_;
};

}  // namespace vorsett::test
