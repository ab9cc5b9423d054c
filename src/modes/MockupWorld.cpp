#include "modes/MockupWorld.h"

#include <algorithm>
#include <limits>
#include <set>
#include <system_error>
#include <unordered_map>

#include "inventory/IdentifierHash.h"
#include "platform/DesktopEntry.h"
#include "platform/Strings.h"

namespace vorsett {

namespace {

constexpr std::uint64_t maxUnsigned32 = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t maxSigned32 = std::numeric_limits<std::int32_t>::max();

std::optional<IconHandle> registerIcon(
    const std::shared_ptr<const Image>& image,
    std::map<std::uint64_t, std::shared_ptr<const Image>>& iconImages) {
    if (!image) {
        return std::nullopt;
    }
    iconImages.emplace(image->id(), image);
    return IconHandle{image->id()};
}

// The machine's answers for one scene: every window of an application shares
// them, so each application and image file is asked about once, however many
// windows, tabs and entries name it.
class SceneSystemAnswers final : public MockupWorldSystem {
  public:
    explicit SceneSystemAnswers(MockupWorldSystem& system) : system_(system) {}

    std::optional<InstalledApplicationInfo> installedApplication(
        const std::string& bundleIdentifier) override {
        auto found = installed_.find(bundleIdentifier);
        if (found == installed_.end()) {
            found =
                installed_.emplace(bundleIdentifier, system_.installedApplication(bundleIdentifier))
                    .first;
        }
        return found->second;
    }
    std::shared_ptr<const Image> iconForApplication(const std::string& location) override {
        auto found = icons_.find(location);
        if (found == icons_.end()) {
            found = icons_.emplace(location, system_.iconForApplication(location)).first;
        }
        return found->second;
    }
    std::shared_ptr<const Image> genericApplicationIcon() override {
        if (!generic_) {
            generic_ = system_.genericApplicationIcon();
        }
        return generic_;
    }
    std::shared_ptr<const Image> loadImage(const std::filesystem::path& file) override {
        auto found = images_.find(file);
        if (found == images_.end()) {
            found = images_.emplace(file, system_.loadImage(file)).first;
        }
        return found->second;
    }

  private:
    MockupWorldSystem& system_;
    std::map<std::string, std::optional<InstalledApplicationInfo>> installed_;
    std::map<std::string, std::shared_ptr<const Image>> icons_;
    std::map<std::filesystem::path, std::shared_ptr<const Image>> images_;
    std::shared_ptr<const Image> generic_;
};

struct NameAndIcon {
    std::string name;
    std::optional<IconHandle> icon;
    std::optional<MockupWorldSystem::InstalledApplicationInfo> installed;
};

// The name and icon rules shared by windows and by entries of "applications".
NameAndIcon resolveNameAndIcon(const std::string& app, const std::optional<std::string>& name,
                               const std::optional<std::string>& icon,
                               const std::filesystem::path& sceneFolder, MockupWorldSystem& system,
                               std::map<std::uint64_t, std::shared_ptr<const Image>>& iconImages) {
    NameAndIcon result;
    result.installed = system.installedApplication(app);
    if (name) {
        result.name = *name;
    } else if (result.installed) {
        result.name = !result.installed->name.empty()
                          ? result.installed->name
                          : std::filesystem::path(result.installed->location).stem().string();
    } else {
        result.name = app;
    }
    std::shared_ptr<const Image> image;
    if (icon) {
        image = system.loadImage(resolveMockupPath(*icon, sceneFolder));
    }
    if (!image && result.installed) {
        image = system.iconForApplication(result.installed->location);
    }
    if (!image) {
        image = system.genericApplicationIcon();
    }
    result.icon = registerIcon(image, iconImages);
    return result;
}

std::optional<WindowProfile> profileOf(const MockupWindow& window) {
    if (window.isPrivate.value_or(false)) {
        return WindowProfile{localizedString("safari_private_browsing"), "sunglasses.fill", true};
    }
    if (window.profile) {
        return WindowProfile{*window.profile, window.profileIcon, false};
    }
    return std::nullopt;
}

// The preview locations of a world in the order the scene names them; a later
// location for an identity replaces the earlier one in place.
class PreviewLocations {
  public:
    explicit PreviewLocations(MockupContent& content) : content_(content) {}

    void map(const WindowIdentity& identity, std::filesystem::path location) {
        auto [position, isNew] = positions_.try_emplace(identity, content_.previewURLs.size());
        if (isNew) {
            content_.previewURLs.emplace_back(identity, std::move(location));
        } else {
            content_.previewURLs[position->second].second = std::move(location);
        }
    }

  private:
    MockupContent& content_;
    std::unordered_map<WindowIdentity, std::size_t> positions_;
};

struct WorkspaceHost {
    WindowIdentity identity;
    std::string title;
    std::size_t windowIndex = 0;
};

}  // namespace

std::optional<std::filesystem::path> MockupContent::previewURL(
    const WindowIdentity& identity) const {
    for (const auto& [existing, path] : previewURLs) {
        if (existing == identity) {
            return path;
        }
    }
    return std::nullopt;
}

std::uint32_t MockupWorldNumbers::windowNumber(std::size_t windowIndex) {
    return static_cast<std::uint32_t>(windowIndex + 1);
}

std::uint32_t MockupWorldNumbers::tabCaptureNumber(std::size_t windowIndex, std::size_t tabIndex) {
    return static_cast<std::uint32_t>(firstTabCaptureNumber + tabCaptureStride * windowIndex +
                                      tabIndex);
}

std::optional<std::string> checkMockupWorldLimits(const MockupScene& scene) {
    const std::size_t windowCount = scene.windows.size();
    if (windowCount > maxUnsigned32 - 1) {
        return "the scene has " + std::to_string(windowCount) +
               " windows; window numbers must stay below 4294967296";
    }
    std::set<std::string> apps;
    for (std::size_t w = 0; w < windowCount; ++w) {
        const MockupWindow& window = scene.windows[w];
        apps.insert(window.app);
        std::size_t tabCount = window.tabs ? window.tabs->size() : 0;
        if (tabCount > 0 && (w > (maxUnsigned32 - MockupWorldNumbers::firstTabCaptureNumber) /
                                     MockupWorldNumbers::tabCaptureStride ||
                             MockupWorldNumbers::firstTabCaptureNumber +
                                     MockupWorldNumbers::tabCaptureStride * w + (tabCount - 1) >
                                 maxUnsigned32)) {
            return "windows[" + std::to_string(w) + "] has " + std::to_string(tabCount) +
                   " tabs; tab capture numbers must stay below 4294967296";
        }
    }
    if (!apps.empty() &&
        MockupWorldNumbers::firstWindowProcessIdentifier + (apps.size() - 1) > maxSigned32) {
        return "the scene's windows belong to " + std::to_string(apps.size()) +
               " applications; process identifiers must stay below 2147483648";
    }
    std::size_t applicationCount = scene.applications ? scene.applications->size() : 0;
    if (applicationCount > 0 &&
        MockupWorldNumbers::firstApplicationProcessIdentifier + (applicationCount - 1) >
            maxSigned32) {
        return "the scene has " + std::to_string(applicationCount) +
               " applications; process identifiers must stay below 2147483648";
    }
    return std::nullopt;
}

std::variant<OverlayAppearanceEnvironment, NativeColorFailure> makeMockupAppearanceEnvironment(
    const MockupScene& scene, const std::filesystem::path& sceneFolder,
    const OverlayAppearanceEnvironment& systemEnvironment,
    const std::function<std::variant<std::string, std::string>(const std::filesystem::path&)>&
        readFile) {
    OverlayAppearanceEnvironment environment = systemEnvironment;
    if (scene.appearance) {
        environment.isDark = *scene.appearance == MockupScene::Appearance::dark;
    }
    environment.increaseContrast =
        scene.increaseContrast.value_or(systemEnvironment.increaseContrast);
    environment.reduceTransparency =
        scene.reduceTransparency.value_or(systemEnvironment.reduceTransparency);
    environment.reduceMotion = scene.reduceMotion.value_or(systemEnvironment.reduceMotion);
    if (scene.theme.value_or(OverlayTheme::mist) != OverlayTheme::native) {
        return environment;
    }
    if (!scene.nativeColorTable) {
        return NativeColorFailure(NativeColorTableError{});
    }
    auto table = readFile(resolveMockupPath(*scene.nativeColorTable, sceneFolder));
    if (table.index() == 1) {
        return NativeColorFailure(std::get<1>(table));
    }
    auto record = findNativeColorRecord(
        std::get<0>(table), scene.accent.value_or(MockupScene::Accent::blue),
        environment.isDark ? MockupScene::Appearance::dark : MockupScene::Appearance::light,
        environment.increaseContrast);
    if (auto* failure = std::get_if<NativeColorFailure>(&record)) {
        return *failure;
    }
    const NativeColorRecord& chosen = std::get<NativeColorRecord>(record);
    // Both colours were checked when the record was chosen.
    environment.accentColor = std::get<Color>(parseMockupColor(chosen.controlAccentColor));
    environment.selectionColor =
        std::get<Color>(parseMockupColor(chosen.selectedContentBackgroundColor));
    return environment;
}

InstalledApplication resolveMockupApplication(
    std::size_t index, const MockupApplication& application,
    const std::filesystem::path& sceneFolder, MockupWorldSystem& system,
    std::map<std::uint64_t, std::shared_ptr<const Image>>& iconImages) {
    NameAndIcon resolved = resolveNameAndIcon(application.app, application.name, application.icon,
                                              sceneFolder, system, iconImages);
    std::string url;
    if (resolved.installed) {
        url = resolved.installed->location;
    } else {
        // The name becomes one made-up file name: a slash in it must not
        // turn into a folder, so it is written as a colon.
        std::string fileName = resolved.name;
        std::replace(fileName.begin(), fileName.end(), '/', ':');
        url = "/Applications/" + fileName + ".app";
    }
    WindowState state;
    for (WindowState s : application.states.value_or(std::vector<WindowState>{})) {
        state.insert(s);
    }
    return InstalledApplication(
        resolved.name, url, resolved.icon, application.app,
        static_cast<std::int32_t>(MockupWorldNumbers::firstApplicationProcessIdentifier + index),
        state);
}

MockupContent makeMockupContent(const MockupScene& scene, const std::filesystem::path& sceneFolder,
                                const Rect& mainDisplayBounds, MockupWorldSystem& machine) {
    MockupContent content;
    SceneSystemAnswers system(machine);
    PreviewLocations previews(content);

    // Each application's workspace texts in scene order, repeats kept.
    std::unordered_map<std::string, std::vector<std::string>> workspaces;
    for (const MockupWindow& window : scene.windows) {
        if (window.workspace) {
            workspaces[window.app].push_back(*window.workspace);
        }
    }

    std::unordered_map<std::string, std::int32_t> processIdentifiers;
    std::unordered_map<std::string, WorkspaceHost> hosts;
    for (std::size_t w = 0; w < scene.windows.size(); ++w) {
        const MockupWindow& window = scene.windows[w];
        auto [pidEntry, isNew] = processIdentifiers.try_emplace(
            window.app, static_cast<std::int32_t>(MockupWorldNumbers::firstWindowProcessIdentifier +
                                                  processIdentifiers.size()));
        const std::int32_t pid = pidEntry->second;
        NameAndIcon resolved = resolveNameAndIcon(window.app, window.name, window.icon, sceneFolder,
                                                  system, content.iconImages);
        const std::uint32_t windowNumber = MockupWorldNumbers::windowNumber(w);

        WindowModel base;
        base.applicationName = resolved.name;
        base.applicationBundleIdentifier = window.app;
        base.applicationIcon = resolved.icon;
        base.frame = mainDisplayBounds;
        base.state = window.combinedState();
        base.collapsedWindowCount = 1;

        if (window.workspace) {
            auto [hostEntry, firstOfApp] = hosts.try_emplace(window.app);
            WorkspaceHost& host = hostEntry->second;
            if (firstOfApp) {
                host.identity = WindowIdentity{pid, windowNumber, std::nullopt};
                host.windowIndex = w;
                std::vector<std::string> parts;
                if (window.title) {
                    parts.push_back(*window.title);
                }
                parts.push_back(*window.workspace);
                parts.push_back("Slack");
                for (std::size_t i = 0; i < parts.size(); ++i) {
                    host.title += (i == 0 ? "" : " - ") + parts[i];
                }
            }
            const auto& list = workspaces[window.app];
            WindowModel record = base;
            record.identity = WindowIdentity{pid, host.identity.windowIdentifier,
                                             identifierHash(*window.workspace)};
            record.captureWindowIdentifier = host.identity.windowIdentifier;
            record.title = *window.workspace + (window.title ? " - " + *window.title : "");
            record.destinationKind = WindowDestinationKind::windowLevelDestination;
            record.containerIdentity = host.identity;
            record.childOrder = static_cast<std::int64_t>(
                std::find(list.begin(), list.end(), *window.workspace) - list.begin());
            record.containerTitle = host.title;
            record.allowsPreviewCapture = host.windowIndex == w;
            record.countsAsSeparateWindow = true;
            record.activatesThroughMenuItem = true;
            if (window.workspaceIcon) {
                record.workspaceIcon =
                    system.loadImage(resolveMockupPath(*window.workspaceIcon, sceneFolder));
            }
            content.windows.push_back(record);
            if (window.preview) {
                previews.map(record.identity, resolveMockupPath(*window.preview, sceneFolder));
            }
            continue;
        }

        const std::vector<MockupTab> noTabs;
        const std::vector<MockupTab>& tabs = window.tabs ? *window.tabs : noTabs;
        const bool tabsAreSeparate =
            window.tabPresentation == EligibleWindowTabPresentation::separate && !tabs.empty();
        const WindowIdentity windowIdentity{pid, windowNumber, std::nullopt};

        WindowModel record = base;
        record.identity = windowIdentity;
        record.captureWindowIdentifier = windowNumber;
        record.title = window.title.value_or("");
        record.allowsPreviewCapture = true;
        record.profile = profileOf(window);
        if (!tabsAreSeparate) {
            content.windows.push_back(record);
        }
        std::optional<std::filesystem::path> windowPreview;
        if (window.preview) {
            windowPreview = resolveMockupPath(*window.preview, sceneFolder);
            previews.map(windowIdentity, *windowPreview);
        }

        const std::int64_t frontIndex = window.activeTab.value_or(0);
        for (std::size_t i = 0; i < tabs.size(); ++i) {
            const MockupTab& tab = tabs[i];
            const bool isFront = static_cast<std::int64_t>(i) == frontIndex;
            WindowModel tabRecord = record;
            tabRecord.identity = WindowIdentity{pid, windowNumber, i + 1};
            if (tab.preview || tab.ownCapture == true) {
                tabRecord.captureWindowIdentifier = MockupWorldNumbers::tabCaptureNumber(w, i);
            } else if (tab.ownCapture == false) {
                tabRecord.captureWindowIdentifier = 0;
            } else {
                tabRecord.captureWindowIdentifier = isFront ? windowNumber : 0;
            }
            tabRecord.title = tab.title;
            tabRecord.destinationKind = tabsAreSeparate
                                            ? WindowDestinationKind::windowLevelDestination
                                            : WindowDestinationKind::nestedTab;
            tabRecord.parentIdentity =
                tabsAreSeparate ? std::nullopt : std::optional<WindowIdentity>(windowIdentity);
            tabRecord.containerIdentity = windowIdentity;
            tabRecord.childOrder = static_cast<std::int64_t>(i);
            tabRecord.isFrontTab = isFront;
            tabRecord.containerTitle = window.title.value_or("");
            content.windows.push_back(tabRecord);

            if (tab.preview) {
                previews.map(tabRecord.identity, resolveMockupPath(*tab.preview, sceneFolder));
            } else if (isFront && tabRecord.captureWindowIdentifier != 0 &&
                       tab.ownCapture != true && windowPreview) {
                previews.map(tabRecord.identity, *windowPreview);
            }
        }
    }

    if (scene.applications) {
        for (std::size_t i = 0; i < scene.applications->size(); ++i) {
            content.applications.push_back(resolveMockupApplication(
                i, (*scene.applications)[i], sceneFolder, system, content.iconImages));
        }
    }
    return content;
}

DesktopEntryApplicationLookup::DesktopEntryApplicationLookup(std::vector<std::string> roots)
    : roots_(std::move(roots)) {}

void DesktopEntryApplicationLookup::index() {
    for (const std::string& root : roots_) {
        std::vector<std::pair<std::string, std::filesystem::path>> found;
        std::error_code error;
        std::filesystem::recursive_directory_iterator it(
            root, std::filesystem::directory_options::skip_permission_denied, error);
        for (; !error && it != std::filesystem::recursive_directory_iterator();
             it.increment(error)) {
            if (it.depth() > 4) {
                it.disable_recursion_pending();
            }
            if (it->path().extension() == ".desktop") {
                found.emplace_back(DesktopEntry::desktopFileID(it->path().lexically_relative(root)),
                                   it->path());
            }
        }
        // Within one folder, by path: the folder's listing order is the file
        // system's own.
        std::sort(found.begin(), found.end(),
                  [](const auto& a, const auto& b) { return a.second < b.second; });
        for (auto& [id, path] : found) {
            (*entries_)[id].push_back(std::move(path));
        }
    }
}

std::optional<MockupWorldSystem::InstalledApplicationInfo> DesktopEntryApplicationLookup::find(
    const std::string& bundleIdentifier) {
    if (!entries_) {
        entries_.emplace();
        index();
    }
    auto candidates = entries_->find(bundleIdentifier + ".desktop");
    if (candidates == entries_->end()) {
        return std::nullopt;
    }
    // Earlier folders come first; the first entry shown as an application
    // is the one.
    for (const std::filesystem::path& path : candidates->second) {
        std::optional<DesktopEntry> entry =
            DesktopEntry::read(path, DesktopEntry::currentMessagesLocale());
        if (entry && entry->isVisibleApplication()) {
            return MockupWorldSystem::InstalledApplicationInfo{path.string(), entry->name};
        }
    }
    return std::nullopt;
}

namespace {

std::shared_ptr<const Image> paintGenericApplicationIcon() {
    constexpr int size = 64;
    constexpr double radius = 14;
    std::vector<std::uint32_t> pixels(size * size, 0);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // Distance outside the rounded corner, for a tile inset by 4.
            double cx = std::clamp(x + 0.5, 4 + radius, size - 4 - radius);
            double cy = std::clamp(y + 0.5, 4 + radius, size - 4 - radius);
            double dx = x + 0.5 - cx;
            double dy = y + 0.5 - cy;
            if (dx * dx + dy * dy > radius * radius) {
                continue;
            }
            // A light grey tile with a darker band across its middle.
            bool band = y >= 26 && y < 38 && x >= 14 && x < 50;
            std::uint32_t grey = band ? 0x8E : 0xC8;
            pixels[y * size + x] = 0xFF000000u | (grey << 16) | (grey << 8) | grey;
        }
    }
    return std::make_shared<const Image>(size, size, std::move(pixels), 2.0);
}

}  // namespace

std::shared_ptr<const Image> drawGenericApplicationIcon() {
    // One image for the whole run, so every unknown application shares its icon.
    static const std::shared_ptr<const Image> icon = paintGenericApplicationIcon();
    return icon;
}

}  // namespace vorsett
