#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "inventory/WindowState.h"
#include "platform/Color.h"
#include "settings/AppSettings.h"
#include "settings/Density.h"
#include "settings/KeyboardShortcut.h"
#include "settings/OverlayGeometry.h"
#include "settings/OverlayTheme.h"

namespace vorsett {

// One tab of a made-up window.
struct MockupTab {
    std::string title;
    std::optional<std::string> preview;
    // true: a capture of its own; false: none; absent: only the front tab
    // shares the window's capture.
    std::optional<bool> ownCapture;
};

// One made-up window of a scene.
struct MockupWindow {
    std::string app;
    std::optional<std::string> name;
    std::optional<std::string> icon;
    std::optional<std::string> title;
    std::optional<std::string> workspace;
    std::optional<std::string> workspaceIcon;
    std::optional<std::string> profile;
    std::optional<std::string> profileIcon;
    // The JSON key is "private".
    std::optional<bool> isPrivate;
    std::optional<WindowState> state;
    std::optional<std::vector<WindowState>> states;
    std::optional<std::string> preview;
    std::optional<std::vector<MockupTab>> tabs;
    std::optional<std::int64_t> activeTab;
    std::optional<AppSettings::EligibleWindowTabPresentation> tabPresentation;

    // The union of "states" and "state".
    WindowState combinedState() const;
};

// An installed application the overlay may offer without a made-up window.
struct MockupApplication {
    std::string app;
    std::optional<std::string> name;
    std::optional<std::string> icon;
    std::optional<std::vector<WindowState>> states;
};

// The made-up desktop and overlay state of one mock-up, decoded once from a
// scene file and then only read.
struct MockupScene {
    enum class Appearance { light, dark };
    enum class Accent { blue, purple, yellow, graphite };
    enum class PreviewStatus { cached, failed };
    enum class Modifier { command, control, option, shift };

    struct ApplicationKey {
        std::string app;
        std::int64_t keyCode = 0;
        std::string key;
    };

    std::optional<Appearance> appearance;
    std::optional<OverlayTheme> theme;
    std::optional<Density> density;
    std::optional<bool> increaseContrast;
    std::optional<bool> reduceTransparency;
    std::optional<bool> reduceMotion;
    std::optional<Accent> accent;
    std::optional<std::string> nativeColorTable;
    std::optional<bool> previews;
    std::optional<PreviewStatus> previewStatus;
    std::optional<double> previewAgeSeconds;
    std::optional<double> storedPreviewAgeSeconds;
    std::optional<double> rootScrollOffset;
    std::optional<std::int64_t> selected;
    std::optional<std::int64_t> keyboardMovesAfterPresentation;
    std::optional<std::int64_t> hovered;
    std::optional<std::vector<std::string>> collapsed;
    std::optional<bool> splitSafariByProfile;
    std::optional<bool> groupsTabsByWindow;
    std::optional<bool> openGroup;
    std::optional<std::int64_t> selectedInGroup;
    std::optional<std::string> search;
    std::optional<bool> secureInput;
    std::optional<std::int64_t> selectedInSearch;
    std::optional<bool> widenSearch;
    std::optional<OverlayGeometry> geometry;
    std::optional<bool> numberedShortcuts;
    std::optional<std::vector<ApplicationKey>> applicationKeys;
    std::optional<std::vector<Modifier>> modifiers;
    std::optional<KeyboardShortcut> groupToggleKey;
    std::vector<MockupWindow> windows;
    std::optional<std::vector<MockupApplication>> applications;

    // Ages, offsets and indexes beyond these cannot be carried through the
    // overlay's clocks and 32-bit indexes; a scene holding one fails to load.
    static constexpr double maximumMagnitudeSeconds = 1e9;

    // Decodes a scene document. On failure, the description of what is wrong.
    static std::variant<MockupScene, std::string> decode(std::string_view json);

    // The modifier bits given to the overlay's own shortcut hints: the union
    // over `modifiers` (command alone when absent) within 0x1E0000.
    std::uint64_t modifierMask() const;
};

std::string_view rawValue(MockupScene::Appearance appearance);
std::string_view rawValue(MockupScene::Accent accent);

// The scene's own check failure: a negative move count.
struct MockupSceneError {
    std::int64_t invalidKeyboardMoveCount = 0;
    // The case name with the count: "invalidKeyboardMoveCount(-1)".
    std::string description() const;
};

// A scene read from its file, with where it lies.
struct LoadedMockupScene {
    MockupScene scene;
    // The scene file, "~" expanded, absolute and standardized.
    std::filesystem::path sceneFile;
    // The folder every relative path of the scene is resolved against.
    std::filesystem::path sceneFolder;
    // `keyboardMovesAfterPresentation`, 0 when absent; never negative.
    std::int64_t keyboardMoves = 0;
};

// Why a scene did not load, with the standardized scene path for the message.
struct MockupSceneLoadFailure {
    std::filesystem::path sceneFile;
    std::string description;
};

// The user's home folder ($HOME), for a leading "~".
std::filesystem::path mockupHomeFolder();

// A leading "~" expanded, made absolute against `base` when relative, and
// "." and ".." removed. The text is only ever a file name to open.
std::filesystem::path standardizedMockupPath(std::string_view path,
                                             const std::filesystem::path& base,
                                             const std::filesystem::path& home);

// The path rule for files a scene names: a leading "~" expanded, a relative
// path appended to the scene folder, the result standardized. Never looks at
// the file.
std::filesystem::path resolveMockupPath(std::string_view path,
                                        const std::filesystem::path& sceneFolder,
                                        const std::filesystem::path& home = mockupHomeFolder());

// The folder of the scenes installed with the program.
std::filesystem::path installedMockupScenesFolder();

// The names of the installed scenes ("workday" for workday.json), sorted.
std::vector<std::string> installedMockupSceneNames(const std::filesystem::path& folder);

// Reads and decodes the scene at `path` (relative to `currentDirectory`) and
// checks its move count. A bare name that is no file there ("workday" or
// "workday.json") is one of the scenes in `installedScenes`; a failure to find
// it lists them.
std::variant<LoadedMockupScene, MockupSceneLoadFailure> loadMockupScene(
    std::string_view path, const std::filesystem::path& currentDirectory,
    const std::filesystem::path& home = mockupHomeFolder(),
    const std::filesystem::path& installedScenes = installedMockupScenesFolder());

// Failures of the native colours, with their description texts.
struct NativeColorTableError {
    enum class Kind { missingRecord, invalidColor, missingPath };
    Kind kind = Kind::missingPath;
    // missingRecord
    MockupScene::Accent accent = MockupScene::Accent::blue;
    MockupScene::Appearance appearance = MockupScene::Appearance::light;
    bool increaseContrast = false;
    // invalidColor
    std::string colorText;

    std::string description() const;
};

// One entry of a native colour table.
struct NativeColorRecord {
    MockupScene::Accent accent = MockupScene::Accent::blue;
    MockupScene::Appearance appearance = MockupScene::Appearance::light;
    bool increaseContrast = false;
    std::string macOSVersion;
    std::string selectedContentBackgroundColor;
    std::string controlAccentColor;
};

// A failure of the colour table lookup: its own error, or the description of
// a read or decoding failure passed on unchanged.
using NativeColorFailure = std::variant<NativeColorTableError, std::string>;
std::string description(const NativeColorFailure& failure);

// An opaque sRGB colour from exactly "#RRGGBB".
std::variant<Color, NativeColorTableError> parseMockupColor(std::string_view text);

// The first record of the table (JSON text) matching all three values, with
// both its colours checked.
std::variant<NativeColorRecord, NativeColorFailure> findNativeColorRecord(
    std::string_view tableJson, MockupScene::Accent accent, MockupScene::Appearance appearance,
    bool increaseContrast);

// The largest scene or colour table read. A scene of ten thousand windows
// with their tabs stays well below it; anything larger is no scene.
inline constexpr std::size_t maximumMockupDocumentSize = std::size_t{16} << 20;

// Reads a whole regular file of at most `maximumMockupDocumentSize` bytes; on
// failure a description naming the reason ("No such file or directory", "it
// is not a regular file", "it is larger than … bytes").
std::variant<std::string, std::string> readMockupFile(const std::filesystem::path& file);

}  // namespace vorsett
