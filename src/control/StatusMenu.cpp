#include "control/StatusMenu.h"

#include "platform/Strings.h"

namespace vorsett {

namespace {

MenuItemDescription item(std::string_view titleKey, const std::function<void()>& action,
                         std::string keyEquivalent = {}, std::uint64_t modifiers = 0) {
    MenuItemDescription result;
    result.title = localizedString(titleKey);
    result.keyEquivalent = std::move(keyEquivalent);
    result.keyEquivalentModifiers = result.keyEquivalent.empty() ? 0 : modifiers;
    result.action = action;
    return result;
}

}  // namespace

std::vector<MenuItemDescription> makeStatusMenu(const StatusMenuActions& actions) {
    MenuItemDescription crashReport = item("menu_send_crash_report", actions.sendCrashReport);
    // Sending is offered only while there is a report and none is on its way.
    crashReport.isEnabled = actions.crashReportAvailable && actions.crashReportAvailable();
    crashReport.isEnabledNow = actions.crashReportAvailable;
    return {
        item("menu_about", actions.showAbout),
        item("menu_check_for_updates", actions.checkForUpdates),
        item("menu_whats_new", actions.openWhatsNew),
        MenuItemDescription::separator(),
        item("menu_insights", actions.showInsights),
        item("menu_welcome", actions.showWelcome),
        item("menu_settings", actions.showSettings, ",", ModifierFlags::command),
        MenuItemDescription::separator(),
        item("menu_help", actions.openHelp),
        item("menu_send_feedback", actions.sendFeedback),
        std::move(crashReport),
        MenuItemDescription::separator(),
        item("menu_quit", actions.quit, "q", ModifierFlags::command),
    };
}

}  // namespace vorsett
