// Measures the accessibility port over AT-SPI against the fixture application on
// a private desktop: a full read of the tabs of many windows, and a tab switch
// from the press to the moment the tab reads as shown.
//   vorsett_atspi_bench [windows] [tabs] [switches]
// Prints the figures; nothing here is asserted.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "inventory/TabReading.h"
#include "platform/Installed.h"
#include "platform/ThreadRuntime.h"
#include "platform/x11/AtspiAccessibility.h"
#include "platform/x11/X11EventHub.h"
#include "support/desktop/AtspiSession.h"
#include "support/desktop/XvfbDesktop.h"

using namespace vorsett;
using Clock = std::chrono::steady_clock;

namespace {

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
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

    std::string whyNot;
    auto desktop = test::XvfbDesktop::start(whyNot);
    if (!desktop) {
        std::fprintf(stderr, "no desktop: %s\n", whyNot.c_str());
        return 1;
    }
    auto session = test::AtspiSession::start(whyNot);
    if (!session) {
        std::fprintf(stderr, "no bus: %s\n", whyNot.c_str());
        return 1;
    }
    auto runtime = std::make_shared<ThreadRuntime>();
    ScopedInstall<Runtime> installedRuntime(runtime);
    auto connection = X11Connection::open(desktop->display());
    auto events = X11EventHub::start(desktop->display());
    auto port = AtspiAccessibility::make(
        connection, [runtime]() -> Runtime& { return *runtime; }, events, whyNot);
    if (!port->tabsAvailable()) {
        std::fprintf(stderr, "no tabs: %s\n", whyNot.c_str());
        return 1;
    }
    ScopedInstall<Accessibility> installed(port);
    if (!session->startFixture(desktop->display(),
                               {std::to_string(windowCount), std::to_string(tabCount)})) {
        std::fprintf(stderr, "the fixture did not start\n");
        return 1;
    }
    const pid_t pid = session->fixturePid();
    std::vector<AXElement> windows;
    auto listWindows = [&] {
        windows.clear();
        for (xcb_window_t window : connection->clientListStacking()) {
            std::string title = connection->windowTitle(window).value_or("");
            if (connection->windowPID(window) == static_cast<std::uint32_t>(pid) &&
                title.rfind("Fixture Window ", 0) == 0) {
                windows.push_back(X11Accessibility::windowElement(pid, window));
            }
        }
        return static_cast<int>(windows.size()) == windowCount;
    };
    if (!test::XvfbDesktop::waitFor(listWindows)) {
        std::fprintf(stderr, "only %zu windows appeared\n", windows.size());
        for (xcb_window_t w : connection->clientListStacking()) {
            std::fprintf(stderr, "  %u %s\n", connection->windowPID(w).value_or(0),
                         connection->windowTitle(w).value_or("").c_str());
        }
        return 1;
    }

    auto readAll = [&](std::size_t& tabs) {
        tabs = 0;
        for (const AXElement& window : windows) {
            port->setMessagingTimeout(window, 0.005f);
            tabs += readTabTargets(window, "", EligibleWindowTabPresentation::nested, true)
                        .first.size();
        }
    };
    // The tree may still be filling in just after the windows appear.
    std::size_t tabs = 0;
    test::XvfbDesktop::waitFor([&] {
        readAll(tabs);
        return tabs == static_cast<std::size_t>(windowCount * tabCount);
    });
    std::vector<double> reads;
    std::int64_t requests = 0;
    for (int round = 0; round < 5; ++round) {
        std::int64_t before = accessibilityRequestCount();
        Clock::time_point start = Clock::now();
        readAll(tabs);
        reads.push_back(millisecondsSince(start));
        requests = accessibilityRequestCount() - before;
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

    std::printf("accessibility over AT-SPI, %d windows with %d tabs each (%zu tabs read)\n",
                windowCount, tabCount, tabs);
    std::printf("| measure | median ms | runs |\n|---|---|---|\n");
    std::printf("| full tab read of every window (%lld requests) | %.1f | %zu |\n",
                static_cast<long long>(requests), median(reads), reads.size());
    std::printf("| tab switch, press to the tab reading as shown | %.2f | %zu |\n", median(presses),
                presses.size());
    return 0;
}
