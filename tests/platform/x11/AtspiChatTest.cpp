// The chat integrations' readers over the accessibility port, against real
// toolkits on a private desktop and bus: a GTK 3 stand-in with a chat
// client's workspace menu, and a server list rendered by Chromium in an app
// window with a chat client's class, as Electron clients publish themselves.
// The browser is heavy: the tests of a process share one desktop, and only
// the tests that read the page start it.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "integrations/DiscordServerList.h"
#include "integrations/SlackWorkspaceMenu.h"
#include "platform/Installed.h"
#include "platform/ThreadRuntime.h"
#include "platform/x11/AtspiAccessibility.h"
#include "platform/x11/X11EventHub.h"
#include "support/TemporaryFolder.h"
#include "support/desktop/AccessibilityPort.h"
#include "support/desktop/AtspiSession.h"
#include "support/desktop/ChatClients.h"
#include "support/desktop/ChildProcess.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett::test {
namespace {

struct ChatDesktop {
    std::shared_ptr<ThreadRuntime> runtime = std::make_shared<ThreadRuntime>();
    std::unique_ptr<XvfbDesktop> desktop;
    std::unique_ptr<AtspiSession> session;
    TemporaryFolder folder;
    std::shared_ptr<X11Connection> connection;
    std::shared_ptr<X11EventHub> events;
    std::shared_ptr<AtspiAccessibility> port;
    pid_t slack = 0;
    pid_t discord = 0;
    std::string whyNot;

    bool start() {
        desktop = XvfbDesktop::start(whyNot);
        if (!desktop) {
            return false;
        }
        session = AtspiSession::start(whyNot);
        if (!session) {
            return false;
        }
        connection = X11Connection::open(desktop->display());
        events = X11EventHub::start(desktop->display());
        port = accessibilityPortOnTheBus(
            connection, [runtime = runtime]() -> Runtime& { return *runtime; }, events, whyNot);
        if (!port->tabsAvailable()) {
            return false;
        }
        slack = ChatClients::startWorkspaceMenu(*session, desktop->display(), "slack",
                                                {"Acme", "Beta"}, whyNot);
        return slack != 0;
    }

    // Only the tests that read the page start the browser.
    bool startBrowser() {
        if (discord != 0) {
            return true;
        }
        const auto page = folder.write("servers.html", ChatClients::serverListPage());
        discord = ChatClients::startBrowserApp(*session, desktop->display(), "discord",
                                               "file://" + page.string(), folder.path() / "profile",
                                               {}, whyNot);
        return discord != 0;
    }
};

class AtspiChatTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        world = new ChatDesktop;
        if (!world->start()) {
            failure = world->whyNot;
        }
    }
    static void TearDownTestSuite() {
        delete world;
        world = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(failure.empty()) << failure;
        installed = std::make_unique<ScopedInstall<Accessibility>>(world->port);
    }

    // What is checked is the answer, not how soon it comes: a browser on a
    // loaded machine (the sanitizer's stage of the tests) can take more than
    // half a second over one.
    static constexpr float answerSeconds = 10.0f;
    std::optional<AXValue> read(const AXElement& element, const std::string& attribute) {
        world->port->setMessagingTimeout(element, answerSeconds);
        return world->port->copyAttributeValue(element, attribute).value;
    }
    std::optional<std::string> text(const AXElement& element, const std::string& attribute) {
        std::optional<AXValue> value = read(element, attribute);
        const std::string* string = value ? value->get<std::string>() : nullptr;
        return string ? std::optional<std::string>(*string) : std::nullopt;
    }

    // A read of the server list that succeeds. What the page maps to is
    // checked here, not how fast it reads (the benchmark's business): on a
    // loaded machine, and under the sanitizers, a read of the page takes
    // longer than the reader's own budget, so it gets a second.
    // The browser's page once it has loaded and published it, which can take
    // minutes when eight such tests share two cores; the ceiling only guards
    // against a hang.
    std::optional<DiscordServerList> serverList() {
        std::optional<DiscordServerList> list;
        ChildProcess::waitFor(
            [&] {
                list = DiscordServerReader::read(
                           world->discord, std::nullopt, [] { return true; }, 1.0)
                           .list;
                return list.has_value();
            },
            std::chrono::seconds(300));
        return list;
    }

    static inline ChatDesktop* world = nullptr;
    static inline std::string failure;
    ScopedInstall<Runtime> installedRuntime{world ? world->runtime : nullptr};
    std::unique_ptr<ScopedInstall<Accessibility>> installed;
};

TEST_F(AtspiChatTest, TheWorkspaceMenuOfAGtkMenuBarReadsAndItsItemsSwitch) {
    std::optional<SlackWorkspaceMenu> menu;
    ASSERT_TRUE(XvfbDesktop::waitFor([&] {
        menu = SlackWorkspaceMenu::read(world->slack, 0.25f);
        return menu.has_value();
    }));
    std::vector<std::string> names;
    for (const SlackWorkspaceMenu::Item& item : menu->items) {
        names.push_back(item.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Acme", "Beta"}));

    // The entry of a workspace is pressed through a fresh read of the menu,
    // and the window then shows it: read back from the window's frame on the
    // bus, the menu bar's top-level ancestor.
    WindowModel beta;
    beta.applicationBundleIdentifier = "com.tinyspeck.slackmacgap";
    beta.identity = WindowIdentity{world->slack, 1, slackWorkspaceIdentifier("Beta")};
    // The press reads the menu within the switch's own quarter-second budget, which a loaded
    // machine can outlast; what the press does is checked here, so it is asked again.
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return pressFreshMenuItem(beta); }));
    AXElement application = world->port->applicationElement(world->slack);
    std::optional<AXValue> bar = read(application, "AXMenuBar");
    ASSERT_TRUE(bar && bar->get<AXElement>());
    auto frameTitle = [&]() -> std::optional<std::string> {
        AXElement element = *bar->get<AXElement>();
        for (int level = 0; level < 8; ++level) {
            if (text(element, "AXRole") == std::optional<std::string>("AXWindow")) {
                return text(element, "AXTitle");
            }
            std::optional<AXValue> parent = read(element, "AXParent");
            if (!parent || !parent->get<AXElement>()) {
                return std::nullopt;
            }
            element = *parent->get<AXElement>();
        }
        return std::nullopt;
    };
    EXPECT_TRUE(XvfbDesktop::waitFor([&] {
        return frameTitle() == std::optional<std::string>("general - Beta - Slack");
    })) << frameTitle().value_or("(no title)");
}

TEST_F(AtspiChatTest, ABrowserEnginesServerListReadsWithItsAddressAndItsServersSwitch) {
    ASSERT_TRUE(world->startBrowser()) << world->whyNot;
    std::optional<DiscordServerList> list = serverList();
    ASSERT_TRUE(list);
    ASSERT_EQ(DiscordServerList::names(list->items), (std::vector<std::string>{"Acme", "Beta"}));
    EXPECT_EQ(text(list->webElement, "AXRole"), std::optional<std::string>("AXWebArea"));
    std::optional<AXValue> address = read(list->webElement, "AXURL");
    ASSERT_TRUE(address && address->get<AXURL>());
    EXPECT_EQ(address->get<AXURL>()->text.rfind("file:///", 0), 0u) << address->get<AXURL>()->text;
    EXPECT_TRUE(address->get<AXURL>()->text.ends_with("/servers.html"));
    EXPECT_EQ(text(*list->iconContainerElement, "AXDescription"),
              std::optional<std::string>("Servers sidebar"));

    // Pressing a server's link shows it: the document's title names it.
    world->port->setMessagingTimeout(list->items[1].element, answerSeconds);
    ASSERT_EQ(world->port->performAction(list->items[1].element, "AXPress"), AXError::success);
    EXPECT_TRUE(XvfbDesktop::waitFor([&] {
        return text(list->webElement, "AXTitle") ==
               std::optional<std::string>("general | Beta - Discord");
    })) << text(list->webElement, "AXTitle").value_or("(no title)");
}

}  // namespace
}  // namespace vorsett::test
