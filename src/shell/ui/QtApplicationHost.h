#pragma once

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Log.h"
#include "shell/ShellPorts.h"

class QDialog;
class QMenu;
class QSystemTrayIcon;

namespace vorsett {

// The application on Qt: the status item is a tray icon (a StatusNotifier
// item where the desktop has one) with the status menu; the main menu's
// commands are keys of every ordinary window of the program; the about panel and messages are
// message boxes; addresses go to the desktop's handlers; every window of the
// program carries the program's icon. Main queue.
class QtApplicationHost final : public ApplicationHost {
  public:
    // The colour the desktop's panel draws its text in, when it says.
    using PanelTextColor = std::function<std::optional<Color>()>;
    // The status item's symbol when the panel does not say its colour: a
    // light grey that reads on dark and light panels alike, as symbolic
    // icons are drawn.
    static constexpr Color neutralSymbolColor = Color::rgb8(0xbe, 0xbe, 0xbe);

    explicit QtApplicationHost(PanelTextColor panelTextColor = nullptr);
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
    void showWarning(const std::string& title, const std::string& message,
                     const std::string& button) override;
    bool askToConfirm(const std::string& title, const std::string& message,
                      const std::string& confirm, const std::string& cancel) override;
    void requestTermination() override;

    // Leaves Qt's event loop for the termination steps without closing a
    // window first: a quit, a signal or the end of the session is no user
    // closing a window, and a window's close handler may complete
    // something (the welcome) or refuse, which would cancel the quit.
    static void endEventLoop();

    // The tray icon while shown, for a look from tests.
    QSystemTrayIcon* statusItem() const { return trayIcon_.get(); }

    // The colour the symbol is drawn in on a panel of `background` when the
    // panel does not say its text colour: near-black on light panels,
    // near-white on dark ones.
    static Color symbolColorOn(const Color& background);

  private:
    class MainMenuShortcuts;

    QIcon statusItemIcon(const Color& color) const;
    // Looks at the panel behind the status item (after a delay that grows
    // with `attempt`) and draws the symbol in the colour that shows on it.
    void matchStatusItemToPanel(int attempt);

    const Logger log_{"App"};
    std::vector<MenuItemDescription> mainMenu_;
    std::unique_ptr<MainMenuShortcuts> mainMenuShortcuts_;
    PanelTextColor panelTextColor_;
    // The context of the status item's deferred looks at its panel, which
    // end with it.
    std::unique_ptr<QObject> statusItemContext_ = std::make_unique<QObject>();
    std::unique_ptr<QSystemTrayIcon> trayIcon_;
    std::unique_ptr<QMenu> trayMenu_;
    std::vector<MenuItemDescription> trayItems_;
    // The about window while it is open.
    QPointer<QDialog> about_;
};

}  // namespace vorsett
