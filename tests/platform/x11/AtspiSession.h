#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace vorsett::test {

// A private D-Bus session for accessibility tests: a session bus of its own
// (which starts the accessibility bus and its registry on demand) and the
// fixture application, in one process group that ends with the session,
// also when a test fails. While it lives, this process's
// DBUS_SESSION_BUS_ADDRESS names the session's bus.
class AtspiSession {
  public:
    // Nothing, with a reason in `whyNot`, when no bus can be started.
    static std::unique_ptr<AtspiSession> start(std::string& whyNot);
    ~AtspiSession();
    AtspiSession(const AtspiSession&) = delete;
    AtspiSession& operator=(const AtspiSession&) = delete;

    const std::string& address() const { return address_; }

    // Starts the fixture application (a window with a tab bar and a second
    // window) on `display`; false when it does not report itself ready.
    // Unless `alwaysOn` is off, its toolkit publishes its tree whether or not
    // accessibility is enabled on the bus.
    bool startFixture(const std::string& display, const std::vector<std::string>& arguments = {},
                      bool alwaysOn = true);
    pid_t fixturePid() const { return fixture_; }

    // Starts the chat client's stand-in (a GTK 3 window of class
    // `windowClass` with a File › Workspace menu of `workspaces`) on
    // `display`; its pid, or 0 when it does not report itself ready.
    pid_t startChatMenuFixture(const std::string& display, const std::string& windowClass,
                               const std::vector<std::string>& workspaces);
    // Starts `command` on `display` in the session, its output discarded;
    // its pid (0 when it could not be started).
    pid_t startProgram(const std::string& display, const std::vector<std::string>& command);

    // Sends one command line to the fixture; with `wait`, until it has run.
    bool command(const std::string& line, bool wait = true);
    // Whether the fixture has finished a command nobody waited for; waits
    // for it with `wait`.
    bool finishedCommand(bool wait);

  private:
    AtspiSession() = default;
    std::string readLine(int fd);

    std::string address_;
    std::string savedAddress_;
    std::string runtimeFolder_;
    pid_t bus_ = 0;
    pid_t fixture_ = 0;
    int fixtureInput_ = -1;
    int fixtureOutput_ = -1;
};

}  // namespace vorsett::test
