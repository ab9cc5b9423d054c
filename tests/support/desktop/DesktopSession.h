#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/desktop/AtspiSession.h"
#include "support/desktop/FixtureApplication.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett::test {

// A desktop as a user's session has it, for end-to-end tests and
// measurements: a private Xvfb with openbox, a D-Bus session with
// at-spi2-core's accessibility bus (unless turned off), toolkit applications
// that publish their trees (the GTK 3 and Qt fixtures, with as many windows
// and tabs as asked for), xterms, and a home of its own for the program.
// Everything it starts ends with it. `vorsett_desktop_session` starts the same
// session for shell scripts.
class DesktopSession {
  public:
    struct Options {
        bool bus = true;
        int xterms = 0;
        XvfbDesktop::Options desktop;
    };
    // Nothing (and the reason in `whyNot`) when a part cannot be started.
    static std::unique_ptr<DesktopSession> start(const Options& options, std::string& whyNot);
    ~DesktopSession();
    DesktopSession(const DesktopSession&) = delete;
    DesktopSession& operator=(const DesktopSession&) = delete;

    XvfbDesktop& desktop() const { return *desktop_; }
    const std::string& display() const { return desktop_->display(); }
    // Null without a bus.
    AtspiSession* bus() const { return bus_.get(); }
    // The session bus's address; "disabled:" without a bus.
    std::string busAddress() const { return bus_ ? bus_->address() : "disabled:"; }

    // Starts a fixture application with `windows` more windows of `tabs`
    // tabs each; nothing (and the reason) when it does not start.
    FixtureApplication* startApplication(FixtureApplication::Toolkit toolkit, int windows, int tabs,
                                         std::string& whyNot);
    const std::vector<std::unique_ptr<FixtureApplication>>& applications() const {
        return applications_;
    }

    // A home of the session's own for the program: HOME, XDG_CONFIG_HOME
    // (home/config), XDG_DATA_HOME (home/data), XDG_RUNTIME_DIR (home/runtime).
    const std::filesystem::path& home() const { return home_; }
    // The variables the program runs with in the session: the display, the
    // bus and the home's folders.
    std::map<std::string, std::string> programEnvironment() const;

  private:
    DesktopSession() = default;

    std::filesystem::path home_;
    std::unique_ptr<XvfbDesktop> desktop_;
    std::unique_ptr<AtspiSession> bus_;
    std::vector<std::unique_ptr<FixtureApplication>> applications_;
};

}  // namespace vorsett::test
