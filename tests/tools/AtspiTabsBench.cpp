// Measures the accessibility port over AT-SPI against one of the tests' toolkit
// applications on the tests' desktop session: a full read of the tabs of many
// windows, the D-Bus calls it takes, and a tab switch from the press to the
// moment the tab reads as shown.
//   vorsett_atspi_bench [windows] [tabs] [switches] [qt|gtk]
// (default 50 windows of 20 tabs, 20 switches, Qt). Prints the figures and
// the machine's load average; nothing here is asserted.

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <stdlib.h>

#include "inventory/TabReading.h"
#include "platform/Installed.h"
#include "platform/ThreadRuntime.h"
#include "platform/x11/AtspiAccessibility.h"
#include "platform/x11/AtspiApplications.h"
#include "platform/x11/X11EventHub.h"
#include "support/desktop/DesktopSession.h"

using namespace vorsett;
using Clock = std::chrono::steady_clock;

namespace {

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The machine's load average over 1, 5 and 15 minutes, as "a, b, c"; the
// figures mean little without it.
std::string loadAverage() {
    std::array<double, 3> load{};
    if (getloadavg(load.data(), 3) != 3) {
        return "unknown";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", load[0], load[1], load[2]);
    return text;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int windowCount = argc > 1 ? std::stoi(argv[1]) : 50;
    const int tabCount = argc > 2 ? std::stoi(argv[2]) : 20;
    const int switches = argc > 3 ? std::stoi(argv[3]) : 20;
    const auto toolkit = argc > 4 && std::string(argv[4]) == "gtk"
                             ? test::FixtureApplication::Toolkit::gtk
                             : test::FixtureApplication::Toolkit::qt;

    std::string whyNot;
    auto session = test::DesktopSession::start({}, whyNot);
    if (!session) {
        std::fprintf(stderr, "no desktop session: %s\n", whyNot.c_str());
        return 1;
    }
    auto runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> installedRuntime(runtime);
    auto connection = X11Connection::open(session->display());
    auto events = X11EventHub::start(session->display());
    auto port = AtspiAccessibility::make(
        connection, [runtime]() -> Runtime& { return *runtime; }, events, whyNot);
    if (!port->tabsAvailable()) {
        std::fprintf(stderr, "no tabs: %s\n", whyNot.c_str());
        return 1;
    }
    std::optional<ScopedInstall<Accessibility>> installed(port);
    test::FixtureApplication* application =
        session->startApplication(toolkit, windowCount, tabCount, whyNot);
    if (application == nullptr) {
        std::fprintf(stderr, "%s\n", whyNot.c_str());
        return 1;
    }
    const pid_t pid = application->pid();
    const std::string prefix = application->title("Window ");
    std::vector<AXElement> windows;
    auto listWindows = [&] {
        windows.clear();
        for (xcb_window_t window : connection->clientListStacking()) {
            std::string title = connection->windowTitle(window).value_or("");
            if (connection->windowPID(window) == static_cast<std::uint32_t>(pid) &&
                title.rfind(prefix, 0) == 0) {
                windows.push_back(X11Accessibility::windowElement(pid, window));
            }
        }
        return static_cast<int>(windows.size()) == windowCount;
    };
    if (!test::XvfbDesktop::waitFor(listWindows)) {
        std::fprintf(stderr, "only %zu windows appeared\n", windows.size());
        return 1;
    }

    // One read of every window's tabs as the tracker makes it, with the
    // tracker's time-outs; the tabs it found and the D-Bus calls it sent.
    struct Read {
        std::size_t tabs = 0;
        std::uint64_t calls = 0;
        std::int64_t requests = 0;
        double milliseconds = 0;
    };
    auto readAll = [&] {
        Read read;
        const std::uint64_t calls = port->busCallCount();
        const std::int64_t requests = accessibilityRequestCount();
        const Clock::time_point start = Clock::now();
        for (const AXElement& window : windows) {
            port->setMessagingTimeout(window, 0.005f);
            read.tabs += readTabTargets(window, "", EligibleWindowTabPresentation::nested, true)
                             .first.size();
        }
        read.milliseconds = millisecondsSince(start);
        read.calls = port->busCallCount() - calls;
        read.requests = accessibilityRequestCount() - requests;
        return read;
    };
    const std::size_t expected = static_cast<std::size_t>(windowCount * tabCount);
    // The tree may still be filling in just after the windows appear, so it
    // is read until complete; then a port of its own, which knows nothing of
    // the application yet, makes the first read: windows matched and
    // searched, every tab read.
    for (int attempt = 0; attempt < 100 && readAll().tabs != expected; ++attempt) {
    }
    installed.reset();
    port = AtspiAccessibility::make(
        connection, [runtime]() -> Runtime& { return *runtime; }, events, whyNot);
    installed.emplace(port);
    const std::string loadAtFirstRead = loadAverage();
    const Read first = readAll();
    // Later reads once what was read is no longer taken as current, as the
    // tracker's own later reads are.
    std::vector<double> reads;
    Read later;
    for (int round = 0; round < 5; ++round) {
        std::this_thread::sleep_for(
            std::chrono::duration<double>(AtspiApplications::factsLifetime + 0.1));
        later = readAll();
        reads.push_back(later.milliseconds);
    }

    AXElement window = windows[windows.size() / 2];
    std::vector<AccessibilityTabTarget> targets =
        readTabTargets(window, "", EligibleWindowTabPresentation::nested, true).first;
    std::vector<double> presses;
    for (int attempt = 0; attempt < switches && !targets.empty(); ++attempt) {
        const AXElement& tab = targets[(attempt * 7 + 3) % targets.size()].element;
        port->setMessagingTimeout(tab, 0.005f);
        Clock::time_point start = Clock::now();
        port->performAction(tab, "AXPress");
        test::XvfbDesktop::waitFor([&] {
            auto value = port->copyAttributeValue(tab, "AXValue").value;
            return value && value->get<AXNumber>() && value->get<AXNumber>()->boolValue();
        });
        presses.push_back(millisecondsSince(start));
    }

    auto perTab = [](const Read& read) {
        return read.tabs == 0 ? 0.0 : double(read.calls) / double(read.tabs);
    };
    std::printf("accessibility over AT-SPI, %s, %d windows with %d tabs each\n",
                test::FixtureApplication::name(toolkit) == "GTK" ? "GTK 3" : "Qt 6", windowCount,
                tabCount);
    std::printf("| measure | figure |\n|---|---|\n");
    std::printf("| load average (1, 5, 15 min) before the first read | %s |\n",
                loadAtFirstRead.c_str());
    std::printf("| first full tab read (%zu tabs, %lld port requests) | %.1f ms |\n", first.tabs,
                static_cast<long long>(first.requests), first.milliseconds);
    std::printf("| D-Bus calls per tab, first read | %.1f |\n", perTab(first));
    std::printf("| later full tab read, median of %zu (%zu tabs) | %.1f ms |\n", reads.size(),
                later.tabs, median(reads));
    std::printf("| D-Bus calls per tab, later read | %.1f |\n", perTab(later));
    std::printf("| tab switch, press to the tab reading as shown, median of %zu | %.2f ms |\n",
                presses.size(), median(presses));
    return 0;
}
