#include "modes/benchmark/SyntheticBenchmark.h"

#include <cassert>
#include <cstdio>

#include "control/MacWindowActivationSystem.h"
#include "control/WindowActivator.h"
#include "inventory/MRUStore.h"
#include "inventory/PrivateAPIBridge.h"
#include "inventory/WindowTracker.h"
#include "modes/benchmark/SyntheticBenchmarkState.h"
#include "platform/Confinement.h"
#include "platform/Image.h"
#include "platform/Installed.h"
#include "platform/PrivateFunctions.h"
#include "platform/Runtime.h"
#include "platform/Workspace.h"
#include "previews/PreviewCache.h"
#include "settings/AppSettings.h"
#include "switching/ApplicationCatalog.h"

namespace vorsett {

namespace {

constexpr int benchmarkProcess = 42;

// An empty image of 32 by 32 points; generated windows show no real icon.
IconHandle emptyIcon() {
    auto image = std::make_shared<Image>(32, 32, std::vector<std::uint32_t>(32 * 32, 0));
    return IconHandle{image->id()};
}

WindowModel generatedWindow(std::int32_t process, std::uint32_t number, std::string title,
                            std::string applicationName,
                            std::optional<std::string> bundleIdentifier, IconHandle icon,
                            Rect frame) {
    WindowModel window;
    window.identity = WindowIdentity{process, number, std::nullopt};
    window.captureWindowIdentifier = number;
    window.title = std::move(title);
    window.applicationName = std::move(applicationName);
    window.applicationBundleIdentifier = std::move(bundleIdentifier);
    window.applicationIcon = icon;
    window.frame = frame;
    window.allowsPreviewCapture = true;
    return window;
}

std::string fiveDigits(std::int64_t value) {
    char text[32];
    std::snprintf(text, sizeof text, "%05lld", static_cast<long long>(value));
    return text;
}

std::string searchWindowTitle(std::int64_t index) {
    return "Repository " + fiveDigits(index) + " Dashboard";
}

}  // namespace

std::shared_ptr<SyntheticBenchmark> SyntheticBenchmark::make(Dependencies dependencies) {
    return std::shared_ptr<SyntheticBenchmark>(new SyntheticBenchmark(std::move(dependencies)));
}

SyntheticBenchmark::SyntheticBenchmark(Dependencies dependencies)
    : dependencies_(std::move(dependencies)) {}

SyntheticBenchmark::~SyntheticBenchmark() = default;

// ---- Generated data ------------------------------------------------------------

std::vector<WindowModel> SyntheticBenchmark::makeSeedWindows() {
    std::optional<std::string> bundleIdentifier;
    if (std::optional<RunningApplication> application =
            Installed<Workspace>::get().runningApplication(benchmarkProcess)) {
        bundleIdentifier = application->bundleIdentifier;
    }
    std::vector<WindowModel> windows;
    for (std::uint32_t i = 1; i <= 20; ++i) {
        windows.push_back(generatedWindow(benchmarkProcess, i,
                                          "Benchmark Window " + std::to_string(i), "Benchmark",
                                          bundleIdentifier, emptyIcon(), {{100, 100}, {900, 600}}));
    }
    return windows;
}

std::vector<WindowModel> SyntheticBenchmark::makeTabbedWindows(std::int64_t count) {
    const IconHandle icon = emptyIcon();
    std::vector<WindowModel> windows;
    windows.reserve(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    for (std::int64_t i = 1; static_cast<std::int64_t>(windows.size()) < count; ++i) {
        const auto number = static_cast<std::uint32_t>(i);
        WindowModel parent =
            generatedWindow(benchmarkProcess, number, "Benchmark Parent " + std::to_string(i),
                            "Benchmark", "com.example.Benchmark", icon, {{100, 100}, {900, 600}});
        WindowModel tab =
            generatedWindow(benchmarkProcess, number, "Benchmark Tab " + std::to_string(i),
                            "Benchmark", "com.example.Benchmark", icon, {{100, 100}, {900, 600}});
        tab.identity.accessibilityIdentifier = static_cast<std::uint64_t>(i);
        tab.destinationKind = WindowDestinationKind::nestedTab;
        tab.parentIdentity = parent.identity;
        tab.containerTitle = parent.title;
        windows.push_back(std::move(parent));
        if (static_cast<std::int64_t>(windows.size()) < count) {
            windows.push_back(std::move(tab));
        }
    }
    return windows;
}

std::vector<WindowModel> SyntheticBenchmark::makeSearchWindows(std::int64_t count) {
    const IconHandle icon = emptyIcon();
    std::vector<WindowModel> windows;
    windows.reserve(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t tool = i % 40;
        windows.push_back(generatedWindow(
            static_cast<std::int32_t>(1000 + tool), static_cast<std::uint32_t>(i + 1),
            searchWindowTitle(i), "Development Tool " + std::to_string(tool),
            "com.example.tool" + std::to_string(tool), icon, {{0, 0}, {1000, 700}}));
    }
    return windows;
}

std::vector<TargetSearchRecord<std::int64_t>> SyntheticBenchmark::makeSearchRecords(
    std::int64_t count) {
    std::vector<TargetSearchRecord<std::int64_t>> records;
    records.reserve(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)));
    for (std::int64_t i = 0; i < count; ++i) {
        TargetSearchRecord<std::int64_t> record;
        record.identity = i;
        record.targetName = searchWindowTitle(i);
        record.applicationName = "Development Tool " + std::to_string(i % 40);
        record.parentPath = {"Workspace " + std::to_string(i % 100),
                             "Project " + std::to_string(i % 1000)};
        record.level = i % 3 == 0 ? TargetSearchLevel::nested : TargetSearchLevel::window;
        record.recencyRank = static_cast<int>(i);
        record.stableRank = static_cast<int>(i);
        records.push_back(std::move(record));
    }
    return records;
}

InstalledApplication SyntheticBenchmark::makeSearchApplication(int index) {
    const std::string name = "Repository Tool " + std::to_string(index);
    return InstalledApplication(name, "/Applications/" + name + ".app", emptyIcon(), std::nullopt,
                                std::nullopt, WindowState());
}

// ---- Harness -------------------------------------------------------------------

std::shared_ptr<SwitcherPanelController> SyntheticBenchmark::makeHarness(
    std::optional<double> hiddenSurfaceReleaseDelay) {
    VORSETT_ASSERT_MAIN_QUEUE();
    auto settings = std::make_shared<AppSettings>(dependencies_.defaults);
    // No harness ever captures previews.
    dependencies_.defaults->set(AppSettings::Key::previewsEnabled, false);
    WindowActivator::Configuration activation;
    activation.system = std::make_shared<MacWindowActivationSystem>(
        std::make_shared<PrivateAPIBridge>(Installed<PrivateFunctions>::get().resolve()));
    SwitcherPanelController::Dependencies stack;
    stack.tracker = dependencies_.tracker;
    // The desktop's windows were merged once, untimed, before the first
    // seeding; an opening prepares at once, so a measured span holds only the
    // panel's own calls and the list stays the generated one.
    stack.snapshotPreparation = [](std::function<void()> completion) { completion(); };
    stack.activator = WindowActivator::make(std::move(activation));
    stack.previewCache = PreviewCache::make();
    stack.settings = std::move(settings);
    stack.permissions = dependencies_.permissions;
    stack.hiddenSurfaceReleaseDelay =
        hiddenSurfaceReleaseDelay.value_or(dependencies_.hiddenSurfaceReleaseDelay);
    stack.applicationCatalog = std::make_shared<ApplicationCatalog>(
        runtime().makeQueue("app.quorvell.Vorsett.application-catalog", QualityOfService::utility),
        dependencies_.applicationRoots);
    stack.surfaceFactory = dependencies_.surfaceFactory;
    stack.screens = dependencies_.screens;
    stack.eventMonitors = dependencies_.eventMonitors;
    return SwitcherPanelController::make(std::move(stack));
}

void SyntheticBenchmark::seed(const std::vector<WindowModel>& windows) {
    dependencies_.tracker->store()->reconcileWindows(windows, std::nullopt);
}

void SyntheticBenchmark::recordOutcome(OverlayOpenOutcome outcome, const std::string& label) {
    ++outcomes_[label][std::string(overlayOpenOutcomeRawValue(outcome))];
}

void SyntheticBenchmark::draw(SwitcherPanelController& controller) {
    controller.displaySurfacesIfNeeded();
}

void SyntheticBenchmark::closeOverlay(SwitcherPanelController& controller) {
    // The interceptor's cancel: the menu's tracking, the session, the end
    // callback (none is set in a harness).
    controller.cancelSession();
}

}  // namespace vorsett
