#include "tools/WindowSamples.h"

#include "windows/ui/InsightsWindow.h"

namespace vorsett::test {

namespace {

WindowSample insightsSample() {
    SwitchStatistics statistics{2431,
                                1037,
                                412,
                                {{"org.mozilla.firefox", 812},
                                 {"org.gnome.Terminal", 640},
                                 {"com.jetbrains.intellij", 233},
                                 {"org.example.mail", 97},
                                 {"org.example.chat", 4},
                                 {"org.example.notes", 2}}};
    auto window = std::make_unique<InsightsWindow>(
        InsightsWindow::Sources{[statistics] { return statistics; },
                                [](const std::string& identifier) -> std::optional<std::string> {
                                    if (identifier == "org.mozilla.firefox") {
                                        return "Firefox";
                                    }
                                    if (identifier == "org.gnome.Terminal") {
                                        return "Terminal.app";
                                    }
                                    return std::nullopt;
                                },
                                {}});
    InsightsWindow* raw = window.get();
    return {"insights", std::move(window), [raw] { raw->showWindow(); }, nullptr};
}

WindowSample emptyInsightsSample() {
    auto window = std::make_unique<InsightsWindow>(
        InsightsWindow::Sources{[] { return SwitchStatistics{}; }, {}, {}});
    InsightsWindow* raw = window.get();
    return {"insights-empty", std::move(window), [raw] { raw->showWindow(); }, nullptr};
}

}  // namespace

std::vector<WindowSample> makeWindowSamples() {
    std::vector<WindowSample> samples;
    samples.push_back(insightsSample());
    samples.push_back(emptyInsightsSample());
    return samples;
}

}  // namespace vorsett::test
