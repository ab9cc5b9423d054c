// The program's windows as the shell opens them: the status menu reaches the
// real settings window, and what the window changes reaches the controller.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/shell/ShellFakes.h"
#include "app/shell/ui/ProgramWindowOpening.h"
#include "overlay/theme/ui/MistSwitch.h"
#include "platform/Strings.h"
#include "platform/qt/QtTestApplication.h"
#include "windows/ui/SettingsWindow.h"

namespace vorsett::test {
namespace {

struct ProgramWindowsWorld : ShellWorld {
    std::shared_ptr<std::weak_ptr<AppController>> slot =
        std::make_shared<std::weak_ptr<AppController>>();
    std::shared_ptr<ProgramWindowOpening> opening;

    ProgramWindowsWorld() {
        ensureQtApplication();
        ProgramWindowOpening::Parts parts;
        parts.settings = settings;
        parts.permissions = permissions;
        parts.launchAtLogin = launchAtLogin;
        parts.controller = slot;
        opening = std::make_shared<ProgramWindowOpening>(std::move(parts));
        windowOpening = opening;
        setFlag(AppSettings::Key::completedWelcome, true);
        make();
        *slot = controller;
    }
};

const MenuItemDescription& menuItem(const std::vector<MenuItemDescription>& menu,
                                    const std::string& title) {
    auto found = std::find_if(menu.begin(), menu.end(),
                              [&](const MenuItemDescription& item) { return item.title == title; });
    EXPECT_NE(found, menu.end()) << title;
    return *found;
}

TEST(ProgramWindowOpening, TheStatusMenusSettingsOpensTheWindowWhoseChangesReloadTheShortcuts) {
    ProgramWindowsWorld world;
    world.controller->finishLaunching();
    const std::vector<MenuItemDescription> menu = world.controller->makeStatusMenu();
    menuItem(menu, localizedString("menu_settings")).action();
    SettingsWindow& window = world.opening->windows().settings();
    EXPECT_TRUE(window.isVisible());

    const std::size_t before = world.log.size();
    MistSwitch* previews = window.switchNamed(localizedString("settings_previews"));
    ASSERT_NE(previews, nullptr);
    previews->setChecked(!previews->isChecked());
    EXPECT_EQ(world.eventsSince(before), (std::vector<std::string>{"interceptor.reloadShortcuts"}));

    // Once the controller is gone, a late change reaches nothing.
    world.controller.reset();
    previews->setChecked(!previews->isChecked());
    EXPECT_EQ(world.log.size(), before + 1);
    window.close();
}

}  // namespace
}  // namespace vorsett::test
