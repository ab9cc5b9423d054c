#include "support/desktop/ChatClients.h"

#include <fcntl.h>
#include <unistd.h>

#include "support/desktop/ChildProcess.h"

#ifndef VORSETT_CHAT_MENU_FIXTURE
#error "the chat clients need the path of the workspace menu fixture"
#endif

namespace vorsett::test {

pid_t ChatClients::startWorkspaceMenu(AtspiSession& session, const std::string& display,
                                      const std::string& windowClass,
                                      const std::vector<std::string>& workspaces,
                                      std::string& whyNot) {
    const std::string program = VORSETT_CHAT_MENU_FIXTURE;
    if (program.empty()) {
        whyNot = "this build has no GTK 3 workspace menu fixture";
        return 0;
    }
    int output[2];
    if (pipe2(output, O_CLOEXEC) != 0) {
        whyNot = "no pipe";
        return 0;
    }
    ChildProcess::Options spawning;
    spawning.environment = {"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + session.address(),
                            "GSETTINGS_BACKEND=memory"};
    spawning.group = session.busPid();
    spawning.output = output[1];
    std::vector<std::string> command{program, windowClass};
    command.insert(command.end(), workspaces.begin(), workspaces.end());
    const pid_t pid = ChildProcess::spawn(command, spawning);
    close(output[1]);
    const bool ready = pid > 0 && ChildProcess::readLine(output[0]) == "ready";
    close(output[0]);
    if (!ready) {
        whyNot = "the GTK 3 workspace menu fixture did not start";
        return 0;
    }
    return pid;
}

pid_t ChatClients::startBrowserApp(AtspiSession& session, const std::string& display,
                                   const std::string& windowClass, const std::string& url,
                                   const std::filesystem::path& profile,
                                   const std::vector<std::string>& extraArguments,
                                   std::string& whyNot) {
    ChildProcess::Options spawning;
    spawning.environment = {"DISPLAY=" + display, "DBUS_SESSION_BUS_ADDRESS=" + session.address()};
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
                                     "--class=" + windowClass,
                                     "--window-size=900,600"};
    command.insert(command.end(), extraArguments.begin(), extraArguments.end());
    command.push_back("--app=" + url);
    const pid_t pid = ChildProcess::spawn(command, spawning);
    if (pid <= 0) {
        whyNot = "chromium could not be started (is the chromium package installed?)";
        return 0;
    }
    return pid;
}

}  // namespace vorsett::test
