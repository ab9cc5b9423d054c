#pragma once

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/ShellPorts.h"
#include "platform/Log.h"

class QMenu;
class QSystemTrayIcon;

namespace vorsett {

// The application on Qt: the status item is a tray icon (a StatusNotifier
// item where the desktop has one) with the status menu; the main menu's
// commands are keys of every ordinary window of the program; the about panel and messages are
// message boxes; addresses go to the desktop's handlers. Main queue.
class QtApplicationHost final : public ApplicationHost {
  public:
    QtApplicationHost();
    ~QtApplicationHost() override;

    void installMainMenu(std::vector<MenuItemDescription> items) override;
    void showStatusItem(std::vector<MenuItemDescription> menu) override;
    void removeStatusItem() override;
    void activate() override;
    void closeFrontWindow() override;
    void hideWindows() override;
    void showAbout(const AboutPanelContent& content) override;
    bool openAddress(const std::string& address) override;
    void showMessage(const std::string& title, const std::string& message) override;
    bool askToConfirm(const std::string& title, const std::string& message,
                      const std::string& confirm, const std::string& cancel) override;
    void requestTermination() override;

    // The tray icon while shown, for a look from tests.
    QSystemTrayIcon* statusItem() const { return trayIcon_.get(); }

  private:
    class MainMenuShortcuts;

    const Logger log_{"App"};
    std::vector<MenuItemDescription> mainMenu_;
    std::unique_ptr<MainMenuShortcuts> mainMenuShortcuts_;
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
    std::unique_ptr<QMenu> trayMenu_;
    std::vector<MenuItemDescription> trayItems_;
};

}  // namespace vorsett
