#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "inventory/WindowIdentity.h"
#include "inventory/WindowModel.h"
#include "modes/MockupScene.h"
#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "platform/Geometry.h"
#include "platform/Image.h"
#include "switching/InstalledApplication.h"

namespace vorsett {

// What the mock-up asks of the machine while it builds its made-up desktop:
// which applications are installed, their icons, and images read from files.
class MockupWorldSystem {
  public:
    virtual ~MockupWorldSystem() = default;

    struct InstalledApplicationInfo {
        // The application's location (its desktop entry on Linux).
        std::string location;
        // The name the application gives itself; empty when it gives none.
        std::string name;
    };

    // The installed application with this identifier; nothing when none is.
    virtual std::optional<InstalledApplicationInfo> installedApplication(
        const std::string& bundleIdentifier) = 0;
    // The icon shown for an installed application; null when there is none.
    virtual std::shared_ptr<const Image> iconForApplication(const std::string& location) = 0;
    // The icon of an application the machine knows nothing about.
    virtual std::shared_ptr<const Image> genericApplicationIcon() = 0;
    // The image in a file; null when the file cannot be read as an image.
    virtual std::shared_ptr<const Image> loadImage(const std::filesystem::path& file) = 0;
};

// The made-up desktop of a scene, in the formats the overlay's own parts take.
struct MockupContent {
    // Windows, tabs and workspace windows, most recent first.
    std::vector<WindowModel> windows;
    // One per entry of the scene's "applications", in scene order.
    std::vector<InstalledApplication> applications;
    // Where each identity's preview image lies, in the order the scene names
    // them (so most recent first); a later location for the same identity
    // replaces the earlier one in place.
    std::vector<std::pair<WindowIdentity, std::filesystem::path>> previewURLs;
    // The images behind the icon handles of the records above.
    std::map<std::uint64_t, std::shared_ptr<const Image>> iconImages;

    std::optional<std::filesystem::path> previewURL(const WindowIdentity& identity) const;
};

// The made-up numbers of a world.
struct MockupWorldNumbers {
    static constexpr std::int32_t firstWindowProcessIdentifier = 900000;
    static constexpr std::int32_t firstApplicationProcessIdentifier = 950000;
    static constexpr std::uint32_t firstTabCaptureNumber = 10000;
    static constexpr std::uint32_t tabCaptureStride = 100;

    static std::uint32_t windowNumber(std::size_t windowIndex);
    static std::uint32_t tabCaptureNumber(std::size_t windowIndex, std::size_t tabIndex);
};

// Whether every made-up number of the scene stays in its 32-bit range; when
// not, a message saying which one leaves it. A scene that big cannot be shown
// and fails to load instead of wrapping numbers around.
std::optional<std::string> checkMockupWorldLimits(const MockupScene& scene);

// The overlay's appearance from the scene over the system's own environment.
// Under the native theme the accent and selection colours come from the
// scene's colour table, read with `readFile`.
std::variant<OverlayAppearanceEnvironment, NativeColorFailure> makeMockupAppearanceEnvironment(
    const MockupScene& scene, const std::filesystem::path& sceneFolder,
    const OverlayAppearanceEnvironment& systemEnvironment,
    const std::function<std::variant<std::string, std::string>(const std::filesystem::path&)>&
        readFile = readMockupFile);

// The windows, applications and preview locations of the scene.
MockupContent makeMockupContent(const MockupScene& scene, const std::filesystem::path& sceneFolder,
                                const Rect& mainDisplayBounds, MockupWorldSystem& system);

// The installed-application record of entry `index` of the scene's
// "applications". Its icon's image is added to `iconImages`.
InstalledApplication resolveMockupApplication(
    std::size_t index, const MockupApplication& application,
    const std::filesystem::path& sceneFolder, MockupWorldSystem& system,
    std::map<std::uint64_t, std::shared_ptr<const Image>>& iconImages);

// Finds installed applications among the desktop entries of the XDG
// application folders by their desktop-file id; the identifier is compared,
// never used to build a path. The folders are read once, at the first
// question, so a scene costs one walk of them however many applications it
// names. Icons and images are left to a subclass.
class DesktopEntryApplicationLookup {
  public:
    explicit DesktopEntryApplicationLookup(std::vector<std::string> applicationRoots);
    std::optional<MockupWorldSystem::InstalledApplicationInfo> find(
        const std::string& bundleIdentifier);

  private:
    void index();

    std::vector<std::string> roots_;
    // Desktop-file id to its entries' files, earlier folders first.
    std::optional<std::map<std::string, std::vector<std::filesystem::path>>> entries_;
};

// A plain application icon drawn by the program itself: a rounded grey tile.
std::shared_ptr<const Image> drawGenericApplicationIcon();

}  // namespace vorsett
