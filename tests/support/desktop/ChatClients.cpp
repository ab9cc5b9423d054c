#include "support/desktop/ChatClients.h"

#include <fcntl.h>
#include <unistd.h>

#include "support/desktop/Browser.h"
#include "support/desktop/ChildProcess.h"

#ifndef VORSETT_CHAT_MENU_FIXTURE
#error "the chat clients need the path of the workspace menu fixture"
#endif

namespace vorsett::test {

const char* ChatClients::serverListPage() {
    return R"page(<!doctype html>
<html><head><meta charset="utf-8"><title>general | Acme - Discord</title>
<style>
body { margin: 0; background: #313338; color: #dbdee1; font-family: sans-serif; }
nav { position: fixed; left: 0; top: 0; bottom: 0; width: 72px; background: #1e1f22; }
.entry { display: flex; align-items: center; height: 56px; }
.pill { width: 8px; }
a { display: flex; width: 48px; height: 48px; border-radius: 16px; background: #5865f2;
    color: white; text-decoration: none; font-size: 9px; align-items: center;
    justify-content: center; }
a[aria-current] { border-radius: 12px; }
main { margin-left: 88px; }
</style></head>
<body>
<nav aria-label="Servers sidebar">
  <div role="tree" aria-label="Servers sidebar">
    <div role="group" aria-label="Servers">
      <div class="entry"><div class="pill"></div>
        <a href="#acme" data-server="100" role="treeitem" aria-current="page" onclick="show(this); return false"><img alt=""
          src="data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='16' height='16'/%3E">Acme</a></div>
      <div class="entry"><div class="pill"></div>
        <a href="#beta" data-server="200" role="treeitem" onclick="show(this); return false"><img alt=""
          src="data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='16' height='16'/%3E">Beta</a></div>
    </div>
  </div>
</nav>
<main><h1>general</h1></main>
<script>
function show(link) {
  for (const other of document.querySelectorAll('a')) other.removeAttribute('aria-current');
  link.setAttribute('aria-current', 'page');
  if (location.protocol === 'https:') {
    history.replaceState(null, '', '/channels/' + link.dataset.server + '/1');
  }
  document.title = 'general | ' + link.textContent + ' - Discord';
}
</script>
</body></html>
)page";
}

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
    const bool ready =
        pid > 0 && ChildProcess::readLine(output[0], std::chrono::seconds(180)) == "ready";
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
    std::vector<std::string> arguments{"--class=" + windowClass};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    arguments.push_back("--app=" + url);
    return Browser::start(session, display, profile, arguments, whyNot);
}

}  // namespace vorsett::test
