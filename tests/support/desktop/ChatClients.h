#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/desktop/AtspiSession.h"

namespace vorsett::test {

// Stand-ins for the chat clients on a test desktop, publishing their trees
// on the session's bus and ending with it.
struct ChatClients {
    // A GTK 3 window of class `windowClass` titled "general - <first
    // workspace> - Slack", whose menu bar holds File › Workspace with an item
    // per workspace; choosing one retitles the window for it. Its pid, or 0
    // (and the reason in `whyNot`) when it does not report itself ready.
    static pid_t startWorkspaceMenu(AtspiSession& session, const std::string& display,
                                    const std::string& windowClass,
                                    const std::vector<std::string>& workspaces,
                                    std::string& whyNot);

    // A server list shaped like a chat client's: a navigation landmark
    // holding a tree of servers "Acme" and "Beta", each a link with an icon
    // and a name, Acme marked current. Choosing one shows it: the page's title
    // becomes "general | <server> - Discord", and over HTTPS its address
    // "/channels/<id>/1" (Acme 100, Beta 200).
    static const char* serverListPage();

    // Debian's Chromium showing `url` in an app window of class
    // `windowClass`, its page published on the bus as Electron clients
    // publish theirs, with a fresh profile in `profile` and nothing fetched
    // from the network. `extraArguments` go before the address. Its pid, or 0
    // (and the reason) when it cannot be started.
    static pid_t startBrowserApp(AtspiSession& session, const std::string& display,
                                 const std::string& windowClass, const std::string& url,
                                 const std::filesystem::path& profile,
                                 const std::vector<std::string>& extraArguments,
                                 std::string& whyNot);
};

}  // namespace vorsett::test
