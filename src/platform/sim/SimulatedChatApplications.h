#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/sim/SimulatedDesktop.h"

namespace vorsett {

// The accessibility trees that the chat clients and the browser with profiles expose, built
// on a simulated desktop from custom elements, and the way they react when pressed. Their
// requests cost the application's latency like every other request.

// A Slack window and its application's menu bar: "Apple", "Slack", "File", "Edit",
// "Window"; the File menu holds "New Message", "Workspace" with a submenu of one item per
// workspace (then a separator and "Sign in to Another Workspace…"), and "Close Window".
// Pressing a workspace's item shows it in the window after `switchDelay` seconds.
class SimulatedSlack {
  public:
    struct Workspace {
        std::string name;
        std::string channel = "general";
    };

    SimulatedSlack(std::shared_ptr<SimulatedDesktop> desktop, WindowNumber window,
                   std::vector<Workspace> workspaces, std::size_t active = 0);

    // The title Slack gives its window for a workspace: "<channel> - <name> - Slack".
    static std::string title(const Workspace& workspace);

    AXElement menuBar() const { return menuBar_; }
    AXElement fileMenu() const { return fileMenu_; }
    AXElement workspaceMenu() const { return workspaceMenu_; }
    AXElement item(const std::string& name) const;
    const std::vector<AXElement>& items() const { return items_; }
    const std::string& activeWorkspace() const { return workspaces_.at(active_).name; }

    // The user switches workspace inside Slack (the title changes at once).
    void showWorkspace(const std::string& name);
    // The user opens another channel of the shown workspace.
    void showChannel(const std::string& channel);
    void setSwitchDelay(double seconds) { *switchDelay_ = seconds; }

  private:
    std::shared_ptr<SimulatedDesktop> desktop_;
    WindowNumber window_;
    std::vector<Workspace> workspaces_;
    std::size_t active_;
    std::shared_ptr<double> switchDelay_ = std::make_shared<double>(0);
    AXElement menuBar_;
    AXElement fileMenu_;
    AXElement workspaceMenu_;
    std::vector<AXElement> items_;
};

// A Discord window's web content with its server sidebar: a web area holding a group
// described "Servers sidebar", an outline whose first row holds the column described
// "Servers", and one entry per server: an indicator column (where the unread badge is
// drawn) followed by the pressable button that names the server. The web area's address
// and the window title follow the server shown ("<channel> | <server> - Discord"), or the
// direct messages ("Friends - Discord") when none is.
class SimulatedDiscord {
  public:
    struct Server {
        std::string name;
        std::string channel = "general";
        // A count drawn in the entry's indicator column.
        std::optional<std::string> badge{};
        // A count drawn as a text of its own beside the name instead.
        std::optional<std::string> trailingBadge{};
    };

    SimulatedDiscord(std::shared_ptr<SimulatedDesktop> desktop, WindowNumber window,
                     std::vector<Server> servers, std::optional<std::size_t> shown = 0);

    AXElement webArea() const { return webArea_; }
    AXElement sidebar() const { return sidebar_; }
    AXElement serverColumn() const { return column_; }
    AXElement button(const std::string& name) const;
    AXElement entry(const std::string& name) const;

    // The user shows a server, or the direct messages (no name), inside Discord.
    void show(const std::optional<std::string>& name);
    void showChannel(const std::string& channel);
    // How long after a press the window shows the server; with `never` it never does.
    void setSwitchDelay(double seconds) { state_->switchDelay = seconds; }
    void setSwitchNeverHappens(bool never) { state_->never = never; }
    // Rebuilds the sidebar's server buttons as Discord does when it reloads: the same names
    // behind new elements.
    void rebuildButtons();

  private:
    struct State {
        double switchDelay = 0;
        bool never = false;
    };
    void addServer(const Server& server);
    std::string titleFor(const std::optional<std::size_t>& shown) const;
    std::string addressFor(const std::optional<std::size_t>& shown) const;
    void wirePress(std::size_t index);

    std::shared_ptr<SimulatedDesktop> desktop_;
    WindowNumber window_;
    std::vector<Server> servers_;
    std::optional<std::size_t> shown_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
    AXElement webArea_;
    AXElement sidebar_;
    AXElement column_;
    std::vector<AXElement> entries_;
    std::vector<AXElement> buttons_;
};

// Safari's File menu with its submenu of new windows per profile, and per window a toolbar
// with the sidebar button, the new-tab-group button and the tab-group picker that names the
// window's profile, or the locked screen of a private window.
class SimulatedSafari {
  public:
    struct Profile {
        std::string name;
        bool isDefault = false;
    };

    // The menu bar "Apple", "Safari", "File", "Edit"; the File menu (identified
    // "SafariFileMenu") holds the item "NewWindowSubmenuItem" whose submenu lists the
    // profiles by identifier.
    static void addProfileMenu(SimulatedDesktop& desktop, ProcessIdentifier process,
                               const std::vector<Profile>& profiles);
    // The toolbar of a window of a profile; the picker is left out without a profile name.
    static AXElement addToolbar(SimulatedDesktop& desktop, WindowNumber window,
                                const std::optional<std::string>& profile,
                                const std::optional<std::string>& icon,
                                bool hasSidebarButton = true, bool hasNewTabGroupButton = true);
    // The locked screen of a private window: no toolbar, a group with a lock and Touch ID.
    static void addLockedPrivateScreen(SimulatedDesktop& desktop, WindowNumber window);
};

}  // namespace vorsett
