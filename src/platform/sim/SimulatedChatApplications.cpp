#include "platform/sim/SimulatedChatApplications.h"

#include <algorithm>
#include <stdexcept>

namespace vorsett {

// ---- Slack -----------------------------------------------------------------

SimulatedSlack::SimulatedSlack(std::shared_ptr<SimulatedDesktop> desktop, WindowNumber window,
                               std::vector<Workspace> workspaces, std::size_t active)
    : desktop_(std::move(desktop)),
      window_(window),
      workspaces_(std::move(workspaces)),
      active_(active) {
    SimulatedDesktop& world = *desktop_;
    const ProcessIdentifier process = [&] {
        AXElement element = world.windowElement(window_);
        return *world.accessibility()->processIdentifier(element);
    }();
    AXElement application = world.applicationElement(process);
    menuBar_ = world.addCustomElement(application, "AXMenuBar");
    world.setAttribute(application, "AXMenuBar", AXValue(menuBar_));
    for (const char* title : {"Apple", "Slack", "File", "Edit", "Window"}) {
        AXElement item =
            world.addCustomElement(menuBar_, "AXMenuBarItem", {{"AXTitle", AXValue(title)}});
        AXElement menu = world.addCustomElement(item, "AXMenu");
        if (std::string(title) == "File") {
            fileMenu_ = menu;
        }
    }
    world.addCustomElement(fileMenu_, "AXMenuItem", {{"AXTitle", AXValue("New Message")}});
    AXElement workspaceItem =
        world.addCustomElement(fileMenu_, "AXMenuItem", {{"AXTitle", AXValue("Workspace")}});
    workspaceMenu_ = world.addCustomElement(workspaceItem, "AXMenu");
    world.addCustomElement(fileMenu_, "AXMenuItem", {{"AXTitle", AXValue("Close Window")}});
    for (std::size_t index = 0; index < workspaces_.size(); ++index) {
        AXElement item = world.addCustomElement(workspaceMenu_, "AXMenuItem",
                                                {{"AXTitle", AXValue(workspaces_[index].name)}});
        items_.push_back(item);
        std::weak_ptr<SimulatedDesktop> weak = desktop_;
        std::shared_ptr<double> delay = switchDelay_;
        WindowNumber target = window_;
        Workspace workspace = workspaces_[index];
        world.onAction(item, "AXPress", [weak, delay, target, workspace] {
            if (auto desktop = weak.lock()) {
                desktop->changeAfter(*delay, [weak, target, workspace] {
                    if (auto desktop = weak.lock()) {
                        desktop->setTitle(target, title(workspace));
                    }
                });
            }
        });
    }
    world.addCustomElement(workspaceMenu_, "AXMenuItem", {{"AXTitle", AXValue("")}});
    world.addCustomElement(workspaceMenu_, "AXMenuItem",
                           {{"AXTitle", AXValue("Sign in to Another Workspace…")}});
    world.setTitle(window_, title(workspaces_.at(active_)));
}

std::string SimulatedSlack::title(const Workspace& workspace) {
    return workspace.channel + " - " + workspace.name + " - Slack";
}

AXElement SimulatedSlack::item(const std::string& name) const {
    for (std::size_t index = 0; index < workspaces_.size(); ++index) {
        if (workspaces_[index].name == name) {
            return items_[index];
        }
    }
    throw std::out_of_range("no Slack workspace " + name);
}

void SimulatedSlack::showWorkspace(const std::string& name) {
    for (std::size_t index = 0; index < workspaces_.size(); ++index) {
        if (workspaces_[index].name == name) {
            active_ = index;
            desktop_->setTitle(window_, title(workspaces_[index]));
            return;
        }
    }
    throw std::out_of_range("no Slack workspace " + name);
}

void SimulatedSlack::showChannel(const std::string& channel) {
    workspaces_.at(active_).channel = channel;
    desktop_->setTitle(window_, title(workspaces_.at(active_)));
}

// ---- Discord ---------------------------------------------------------------

SimulatedDiscord::SimulatedDiscord(std::shared_ptr<SimulatedDesktop> desktop, WindowNumber window,
                                   std::vector<Server> servers, std::optional<std::size_t> shown)
    : desktop_(std::move(desktop)), window_(window), servers_(std::move(servers)), shown_(shown) {
    SimulatedDesktop& world = *desktop_;
    AXElement content = world.addCustomElement(world.windowElement(window_), "AXGroup");
    webArea_ = world.addCustomElement(content, "AXWebArea",
                                      {{"AXURL", AXValue(AXURL{addressFor(shown_)})}});
    AXElement layout = world.addCustomElement(webArea_, "AXGroup");
    // The sidebar runs down the window's left edge, one 48-point button per server.
    const Rect frame = world.frame(window_);
    sidebar_ =
        world.addCustomElement(layout, "AXGroup",
                               {{"AXDescription", AXValue("Servers sidebar")},
                                {"AXPosition", AXValue(Point{frame.minX(), frame.minY() + 24})},
                                {"AXSize", AXValue(Size{72, frame.height() - 24})}});
    world.addCustomElement(sidebar_, "AXButton", {{"AXDescription", AXValue("Help")}});
    AXElement outline = world.addCustomElement(sidebar_, "AXOutline");
    AXElement row = world.addCustomElement(outline, "AXRow");
    world.addCustomElement(row, "AXGroup", {{"AXDescription", AXValue("Direct Messages")}});
    column_ = world.addCustomElement(row, "AXGroup", {{"AXDescription", AXValue("Servers")}});
    for (const Server& server : servers_) {
        addServer(server);
    }
    world.setTitle(window_, titleFor(shown_));
}

void SimulatedDiscord::addServer(const Server& server) {
    SimulatedDesktop& world = *desktop_;
    AXElement entry = world.addCustomElement(column_, "AXGroup");
    AXElement indicator = world.addCustomElement(entry, "AXGroup");
    if (server.badge) {
        world.addCustomElement(indicator, "AXStaticText", {{"AXValue", AXValue(*server.badge)}});
    }
    const Rect frame = world.frame(window_);
    const Point origin{frame.minX() + 12,
                       frame.minY() + 72 + 56 * static_cast<double>(buttons_.size())};
    AXElement button = world.addCustomElement(
        entry, "AXGroup", {{"AXPosition", AXValue(origin)}, {"AXSize", AXValue(Size{48, 48})}},
        {"AXPress"});
    world.addCustomElement(button, "AXStaticText", {{"AXValue", AXValue(server.name)}});
    if (server.trailingBadge) {
        AXElement badge = world.addCustomElement(entry, "AXGroup");
        world.addCustomElement(badge, "AXStaticText",
                               {{"AXValue", AXValue(*server.trailingBadge)}});
    }
    entries_.push_back(entry);
    buttons_.push_back(button);
    wirePress(buttons_.size() - 1);
}

void SimulatedDiscord::wirePress(std::size_t index) {
    std::weak_ptr<SimulatedDesktop> weak = desktop_;
    std::shared_ptr<State> state = state_;
    WindowNumber window = window_;
    AXElement webArea = webArea_;
    std::string title = titleFor(index);
    std::string address = addressFor(index);
    desktop_->onAction(buttons_[index], "AXPress", [=] {
        auto desktop = weak.lock();
        if (!desktop || state->never) {
            return;
        }
        desktop->changeAfter(state->switchDelay, [=] {
            if (auto desktop = weak.lock()) {
                desktop->setAttribute(webArea, "AXURL", AXValue(AXURL{address}));
                desktop->setTitle(window, title);
            }
        });
    });
}

std::string SimulatedDiscord::titleFor(const std::optional<std::size_t>& shown) const {
    if (!shown) {
        return "Friends - Discord";
    }
    const Server& server = servers_.at(*shown);
    return server.channel + " | " + server.name + " - Discord";
}

std::string SimulatedDiscord::addressFor(const std::optional<std::size_t>& shown) const {
    if (!shown) {
        return "https://discord.com/channels/@me";
    }
    return "https://discord.com/channels/" + std::to_string(81000 + *shown) + "/" +
           std::to_string(92000 + *shown);
}

AXElement SimulatedDiscord::button(const std::string& name) const {
    for (std::size_t index = 0; index < servers_.size(); ++index) {
        if (servers_[index].name == name) {
            return buttons_[index];
        }
    }
    throw std::out_of_range("no Discord server " + name);
}

AXElement SimulatedDiscord::entry(const std::string& name) const {
    for (std::size_t index = 0; index < servers_.size(); ++index) {
        if (servers_[index].name == name) {
            return entries_[index];
        }
    }
    throw std::out_of_range("no Discord server " + name);
}

void SimulatedDiscord::show(const std::optional<std::string>& name) {
    shown_.reset();
    if (name) {
        for (std::size_t index = 0; index < servers_.size(); ++index) {
            if (servers_[index].name == *name) {
                shown_ = index;
            }
        }
    }
    desktop_->setAttribute(webArea_, "AXURL", AXValue(AXURL{addressFor(shown_)}));
    desktop_->setTitle(window_, titleFor(shown_));
}

void SimulatedDiscord::showChannel(const std::string& channel) {
    if (shown_) {
        servers_[*shown_].channel = channel;
        for (std::size_t index = 0; index < buttons_.size(); ++index) {
            wirePress(index);
        }
    }
    desktop_->setTitle(window_, titleFor(shown_));
}

void SimulatedDiscord::rebuildButtons() {
    // Fresh entries with fresh buttons take the place of the old ones in the column.
    std::vector<Server> servers = servers_;
    entries_.clear();
    buttons_.clear();
    AXArray columnChildren;
    for (const Server& server : servers) {
        addServer(server);
        columnChildren.emplace_back(entries_.back());
    }
    desktop_->setAttribute(column_, "AXChildren", AXValue(columnChildren));
}

// ---- Safari ----------------------------------------------------------------

void SimulatedSafari::addProfileMenu(SimulatedDesktop& desktop, ProcessIdentifier process,
                                     const std::vector<Profile>& profiles) {
    AXElement application = desktop.applicationElement(process);
    AXElement menuBar = desktop.addCustomElement(application, "AXMenuBar");
    desktop.setAttribute(application, "AXMenuBar", AXValue(menuBar));
    AXElement file;
    for (const char* title : {"Apple", "Safari", "File", "Edit"}) {
        AXElement item =
            desktop.addCustomElement(menuBar, "AXMenuBarItem", {{"AXTitle", AXValue(title)}});
        std::string name(title);
        std::map<std::string, AXValue> attributes;
        if (name == "File") {
            attributes.emplace("AXIdentifier", AXValue("SafariFileMenu"));
        }
        AXElement menu = desktop.addCustomElement(item, "AXMenu", attributes);
        if (name == "File") {
            file = menu;
        }
    }
    desktop.addCustomElement(file, "AXMenuItem", {{"AXIdentifier", AXValue("newTab:")}});
    AXElement newWindow = desktop.addCustomElement(
        file, "AXMenuItem", {{"AXIdentifier", AXValue("NewWindowSubmenuItem")}});
    AXElement submenu = desktop.addCustomElement(newWindow, "AXMenu");
    for (const Profile& profile : profiles) {
        std::string identifier =
            "New" + profile.name + "Window?isDefaultProfile=" + (profile.isDefault ? "1" : "0");
        desktop.addCustomElement(submenu, "AXMenuItem", {{"AXIdentifier", AXValue(identifier)}});
    }
    desktop.addCustomElement(submenu, "AXMenuItem",
                             {{"AXIdentifier", AXValue("newPrivateWindow:")}});
}

AXElement SimulatedSafari::addToolbar(SimulatedDesktop& desktop, WindowNumber window,
                                      const std::optional<std::string>& profile,
                                      const std::optional<std::string>& icon, bool hasSidebarButton,
                                      bool hasNewTabGroupButton) {
    AXElement toolbar = desktop.addCustomElement(desktop.windowElement(window), "AXToolbar");
    AXElement group = desktop.addCustomElement(toolbar, "AXGroup");
    if (hasSidebarButton) {
        desktop.addCustomElement(group, "AXButton", {{"AXIdentifier", AXValue("SidebarButton")}});
    }
    if (profile) {
        std::string identifier = "TabGroupPickerButton?Profile=" + *profile;
        if (icon) {
            identifier += "&Icon=" + *icon;
        }
        desktop.addCustomElement(group, "AXPopUpButton", {{"AXIdentifier", AXValue(identifier)}});
    }
    if (hasNewTabGroupButton) {
        desktop.addCustomElement(group, "AXButton",
                                 {{"AXIdentifier", AXValue("NewTabGroupButton")}});
    }
    desktop.addCustomElement(toolbar, "AXTextField",
                             {{"AXIdentifier", AXValue("WEB_BROWSER_ADDRESS_AND_SEARCH_FIELD")}});
    return toolbar;
}

void SimulatedSafari::addLockedPrivateScreen(SimulatedDesktop& desktop, WindowNumber window) {
    AXElement group = desktop.addCustomElement(desktop.windowElement(window), "AXGroup");
    desktop.addCustomElement(group, "AXImage", {{"AXIdentifier", AXValue("lock.fill")}});
    desktop.addCustomElement(group, "AXButton", {{"AXIdentifier", AXValue("touchid")}});
}

}  // namespace vorsett
