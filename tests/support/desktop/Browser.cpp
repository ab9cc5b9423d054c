#include "support/desktop/Browser.h"

#include "support/desktop/ChildProcess.h"

namespace vorsett::test {

pid_t Browser::start(AtspiSession& session, const std::string& display,
                     const std::filesystem::path& profile,
                     const std::vector<std::string>& arguments, std::string& whyNot) {
    ChildProcess::Options spawning;
    // The browser publishes its tree whether or not the desktop's
    // accessibility is on, as the tests' own applications do.
    spawning.environment = {"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + session.address(),
                            "GNOME_ACCESSIBILITY=1"};
    spawning.group = session.busPid();
    // As root the browser runs only without its sandbox; the rest keeps it from
    // reaching the network and from work a test does not need.
    std::vector<std::string> command{"chromium",
                                     "--no-sandbox",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--no-first-run",
                                     "--disable-gpu",
                                     "--user-data-dir=" + profile.string(),
                                     "--force-renderer-accessibility",
                                     "--window-size=900,600"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t pid = ChildProcess::spawn(command, spawning);
    if (pid <= 0) {
        whyNot = "chromium could not be started (is the chromium package installed?)";
        return 0;
    }
    return pid;
}

}  // namespace vorsett::test
