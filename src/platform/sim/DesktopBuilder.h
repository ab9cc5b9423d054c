#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sim/SimulatedDesktop.h"

namespace vorsett {

// Sets up a simulated desktop in a few lines:
//
//   auto desktop = DesktopBuilder()
//                      .app("com.apple.Terminal", "Terminal")
//                      .window("~ — zsh", Rect{0, 25, 800, 600})
//                      .tabs({"~ — zsh", "build — make"})
//                      .app("com.apple.Safari", "Safari")
//                      .window("Start Page", Rect{100, 100, 1000, 700})
//                      .minimized()
//                      .build(runtime);
//
// Applications and windows are added in order; window calls apply to the
// last window, application calls to the last application. Windows of one
// application stack front to back in the order given, and applications given
// first are in front. Unless `frontmost` names another, the first regular
// application added is frontmost with its front window focused. Building
// posts no notifications.
class DesktopBuilder {
  public:
    DesktopBuilder();

    // ---- Applications
    DesktopBuilder& app(const std::string& bundleIdentifier, const std::string& name);
    // A helper process inside the last regular application's bundle.
    DesktopBuilder& helper(const std::string& bundleIdentifier, const std::string& name);
    DesktopBuilder& pid(ProcessIdentifier processIdentifier);
    DesktopBuilder& policy(ActivationPolicy policy);
    DesktopBuilder& hidden();
    DesktopBuilder& latency(double seconds);
    DesktopBuilder& unresponsive();
    // Makes the last application frontmost.
    DesktopBuilder& frontmost();

    // ---- Windows
    DesktopBuilder& window(const std::string& title, Rect frame = Rect{100, 100, 800, 600});
    DesktopBuilder& number(WindowNumber windowNumber);
    DesktopBuilder& layer(int layer);
    DesktopBuilder& subrole(std::optional<std::string> subrole);
    DesktopBuilder& role(const std::string& role);
    DesktopBuilder& modal();
    DesktopBuilder& noMinimizeButton();
    DesktopBuilder& minimizeButtonDisabled();
    DesktopBuilder& minimized();
    DesktopBuilder& fullScreen();
    DesktopBuilder& space(int space);
    DesktopBuilder& windowListTitle(const std::string& title);
    // Only in the window list (no accessibility element), or only in the
    // accessibility tree (no window-list entry).
    DesktopBuilder& onlyInWindowList();
    DesktopBuilder& onlyInAccessibility();
    DesktopBuilder& stageManagerThumbnail();
    DesktopBuilder& screenTimeBlocked();
    DesktopBuilder& sheet(const std::string& title);
    // Native window tabs (one window per title; the window's own title is
    // replaced by the first), tabs drawn inside the window, or tabs listed by
    // "AXTabs".
    DesktopBuilder& tabs(const std::vector<std::string>& titles, std::size_t selected = 0);
    DesktopBuilder& inWindowTabs(const std::vector<std::string>& titles, std::size_t selected = 0);
    DesktopBuilder& explicitTabs(const std::vector<std::string>& titles, std::size_t selected = 0);

    // ---- The desktop
    DesktopBuilder& displays(std::vector<Display> displays);
    DesktopBuilder& ownProcess(ProcessIdentifier processIdentifier);
    DesktopBuilder& activeSpace(int space);
    DesktopBuilder& accessibilityTrusted(bool trusted);
    DesktopBuilder& screenCaptureGranted(bool granted);

    std::shared_ptr<SimulatedDesktop> build(std::shared_ptr<Runtime> runtime = nullptr);

  private:
    struct PendingWindow {
        WindowSpec spec;
        std::vector<std::string> sheets;
        std::vector<std::string> tabTitles;
        std::size_t selectedTab = 0;
        enum class Tabs { none, native, inWindow, explicitList } tabs = Tabs::none;
        bool screenTimeBlocked = false;
    };
    struct PendingApplication {
        ApplicationSpec spec;
        bool helper = false;
        std::size_t owner = 0;
        double latency = 0;
        bool unresponsive = false;
        std::vector<PendingWindow> windows;
    };

    PendingApplication& lastApplication();
    PendingWindow& lastWindow();

    std::vector<PendingApplication> applications_;
    std::optional<std::size_t> frontmost_;
    std::optional<std::vector<Display>> displays_;
    std::optional<ProcessIdentifier> ownProcess_;
    int activeSpace_ = 1;
    bool trusted_ = true;
    bool screenCaptureGranted_ = true;
};

}  // namespace vorsett
