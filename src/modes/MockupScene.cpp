#include "modes/MockupScene.h"

#include <fmt/format.h>
#include <algorithm>
#include <fstream>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "modes/MockupJsonFailure.h"
#include "platform/BoundedFile.h"
#include "platform/BoundedJson.h"
#include "platform/Strings.h"

namespace vorsett {

namespace {

using nlohmann::json;

// Decoding stops at the first value that breaks a rule; the message names
// where it is ("windows[2].state") and what was expected.
struct DecodeFailure {
    std::string message;
};

std::string describeType(const json& value) {
    return value.type_name();
}

template <class Enum, std::size_t N>
Enum enumerationValue(const json& value, const std::string& where,
                      const std::array<std::pair<std::string_view, Enum>, N>& cases) {
    if (!value.is_string()) {
        throw DecodeFailure{where + ": expected a string, found " + describeType(value)};
    }
    const std::string& text = value.get_ref<const std::string&>();
    for (const auto& [name, item] : cases) {
        if (text == name) {
            return item;
        }
    }
    std::string names;
    for (const auto& [name, item] : cases) {
        names += names.empty() ? "" : ", ";
        names += name;
    }
    throw DecodeFailure{where + ": \"" + text + "\" is not one of " + names};
}

constexpr std::array<std::pair<std::string_view, MockupScene::Appearance>, 2> appearanceCases{{
    {"light", MockupScene::Appearance::light},
    {"dark", MockupScene::Appearance::dark},
}};
constexpr std::array<std::pair<std::string_view, MockupScene::Accent>, 4> accentCases{{
    {"blue", MockupScene::Accent::blue},
    {"purple", MockupScene::Accent::purple},
    {"yellow", MockupScene::Accent::yellow},
    {"graphite", MockupScene::Accent::graphite},
}};
constexpr std::array<std::pair<std::string_view, MockupScene::PreviewStatus>, 2> previewStatusCases{
    {
        {"cached", MockupScene::PreviewStatus::cached},
        {"failed", MockupScene::PreviewStatus::failed},
    }};
constexpr std::array<std::pair<std::string_view, MockupScene::Modifier>, 4> modifierCases{{
    {"command", MockupScene::Modifier::command},
    {"control", MockupScene::Modifier::control},
    {"option", MockupScene::Modifier::option},
    {"shift", MockupScene::Modifier::shift},
}};
constexpr std::array<std::pair<std::string_view, WindowState>, 6> stateCases{{
    {"minimized", WindowState::minimized()},
    {"hidden", WindowState::hidden()},
    {"fullscreen", WindowState::fullscreen()},
    {"otherSpace", WindowState::otherSpace()},
    {"stageManager", WindowState::stageManager()},
    {"screenTime", WindowState::screenTime()},
}};
constexpr std::array<std::pair<std::string_view, OverlayTheme>, 2> themeCases{{
    {"mist", OverlayTheme::mist},
    {"native", OverlayTheme::native},
}};
constexpr std::array<std::pair<std::string_view, Density>, 2> densityCases{{
    {"compact", Density::compact},
    {"comfortable", Density::comfortable},
}};
constexpr std::array<std::pair<std::string_view, EligibleWindowTabPresentation>, 2>
    tabPresentationCases{{
        {"separate", EligibleWindowTabPresentation::separate},
        {"nested", EligibleWindowTabPresentation::nested},
    }};

// Reads the members of one JSON object. Members it is not asked about are
// ignored; an absent member and `null` are the same.
class ObjectReader {
  public:
    ObjectReader(const json& object, std::string where)
        : object_(object), where_(std::move(where)) {
        if (!object_.is_object()) {
            throw DecodeFailure{(where_.empty() ? "document" : where_) +
                                ": expected an object, found " + describeType(object_)};
        }
    }

    std::string pathOf(std::string_view key) const {
        return where_.empty() ? std::string(key) : where_ + "." + std::string(key);
    }

    const json* member(std::string_view key) const {
        auto found = object_.find(key);
        if (found == object_.end() || found->is_null()) {
            return nullptr;
        }
        return &*found;
    }

    const json& required(std::string_view key) const {
        const json* value = member(key);
        if (value == nullptr) {
            throw DecodeFailure{"missing key \"" + pathOf(key) + "\""};
        }
        return *value;
    }

    template <class T, class Read>
    std::optional<T> optional(std::string_view key, Read read) const {
        const json* value = member(key);
        if (value == nullptr) {
            return std::nullopt;
        }
        return read(*value, pathOf(key));
    }

  private:
    const json& object_;
    std::string where_;
};

std::string readString(const json& value, const std::string& where) {
    if (!value.is_string()) {
        throw DecodeFailure{where + ": expected a string, found " + describeType(value)};
    }
    return value.get<std::string>();
}

bool readBool(const json& value, const std::string& where) {
    if (!value.is_boolean()) {
        throw DecodeFailure{where + ": expected a Boolean, found " + describeType(value)};
    }
    return value.get<bool>();
}

// Integers are whole JSON numbers written without a fraction. Indexes, counts
// and key codes are handed to 32-bit fields later, so a larger one is refused
// here rather than wrapped there.
std::int64_t readInteger(const json& value, const std::string& where) {
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<std::uint64_t>() >
                static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
            throw DecodeFailure{where + ": " + value.dump() + " is out of the 32-bit range"};
        }
        std::int64_t number = value.get<std::int64_t>();
        if (number < std::numeric_limits<std::int32_t>::min() ||
            number > std::numeric_limits<std::int32_t>::max()) {
            throw DecodeFailure{where + ": " + value.dump() + " is out of the 32-bit range"};
        }
        return number;
    }
    // A whole number past 64 bits arrives as a floating-point value.
    if (value.is_number_float() &&
        !(value.get<double>() >= std::numeric_limits<std::int32_t>::min() &&
          value.get<double>() <= std::numeric_limits<std::int32_t>::max())) {
        // Its shortest exact form would show digits nobody wrote.
        throw DecodeFailure{where + ": " + fmt::format("{:.6g}", value.get<double>()) +
                            " is out of the 32-bit range"};
    }
    throw DecodeFailure{
        where + ": expected an integer, found " +
        (value.is_number() ? std::string("a number with a fraction") : describeType(value))};
}

// Ages and offsets: finite and within a billion seconds (or points) either way.
double readBoundedNumber(const json& value, const std::string& where) {
    if (!value.is_number()) {
        throw DecodeFailure{where + ": expected a number, found " + describeType(value)};
    }
    double number = value.get<double>();
    if (!std::isfinite(number) || std::fabs(number) > MockupScene::maximumMagnitudeSeconds) {
        throw DecodeFailure{where + ": " + value.dump() + " is beyond ±1e9"};
    }
    return number;
}

template <class T, class Read>
std::vector<T> readArray(const json& value, const std::string& where, Read read) {
    if (!value.is_array()) {
        throw DecodeFailure{where + ": expected an array, found " + describeType(value)};
    }
    std::vector<T> items;
    items.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        items.push_back(read(value[i], where + "[" + std::to_string(i) + "]"));
    }
    return items;
}

template <class Enum, std::size_t N>
auto enumReader(const std::array<std::pair<std::string_view, Enum>, N>& cases) {
    return [&cases](const json& value, const std::string& where) {
        return enumerationValue(value, where, cases);
    };
}

MockupTab readTab(const json& value, const std::string& where) {
    ObjectReader r(value, where);
    MockupTab tab;
    tab.title = readString(r.required("title"), r.pathOf("title"));
    tab.preview = r.optional<std::string>("preview", readString);
    tab.ownCapture = r.optional<bool>("ownCapture", readBool);
    return tab;
}

std::vector<WindowState> readStates(const json& value, const std::string& where) {
    return readArray<WindowState>(value, where, enumReader(stateCases));
}

MockupWindow readWindow(const json& value, const std::string& where) {
    ObjectReader r(value, where);
    MockupWindow window;
    window.app = readString(r.required("app"), r.pathOf("app"));
    window.name = r.optional<std::string>("name", readString);
    window.icon = r.optional<std::string>("icon", readString);
    window.title = r.optional<std::string>("title", readString);
    window.workspace = r.optional<std::string>("workspace", readString);
    window.workspaceIcon = r.optional<std::string>("workspaceIcon", readString);
    window.profile = r.optional<std::string>("profile", readString);
    window.profileIcon = r.optional<std::string>("profileIcon", readString);
    window.isPrivate = r.optional<bool>("private", readBool);
    window.state = r.optional<WindowState>("state", enumReader(stateCases));
    window.states = r.optional<std::vector<WindowState>>("states", readStates);
    window.preview = r.optional<std::string>("preview", readString);
    window.tabs = r.optional<std::vector<MockupTab>>(
        "tabs",
        [](const json& v, const std::string& w) { return readArray<MockupTab>(v, w, readTab); });
    window.activeTab = r.optional<std::int64_t>("activeTab", readInteger);
    window.tabPresentation = r.optional<EligibleWindowTabPresentation>(
        "tabPresentation", enumReader(tabPresentationCases));
    return window;
}

MockupApplication readApplication(const json& value, const std::string& where) {
    ObjectReader r(value, where);
    MockupApplication application;
    application.app = readString(r.required("app"), r.pathOf("app"));
    application.name = r.optional<std::string>("name", readString);
    application.icon = r.optional<std::string>("icon", readString);
    application.states = r.optional<std::vector<WindowState>>("states", readStates);
    return application;
}

MockupScene::ApplicationKey readApplicationKey(const json& value, const std::string& where) {
    ObjectReader r(value, where);
    MockupScene::ApplicationKey key;
    key.app = readString(r.required("app"), r.pathOf("app"));
    key.keyCode = readInteger(r.required("keyCode"), r.pathOf("keyCode"));
    key.key = readString(r.required("key"), r.pathOf("key"));
    return key;
}

OverlayGeometry readGeometry(const json& value, const std::string& where) {
    std::optional<OverlayGeometry> geometry = OverlayGeometry::fromJson(value);
    if (!geometry) {
        throw DecodeFailure{where + ": not a readable overlay geometry"};
    }
    return *geometry;
}

KeyboardShortcut readShortcut(const json& value, const std::string& where) {
    std::optional<KeyboardShortcut> shortcut = KeyboardShortcut::fromJSON(value);
    if (!shortcut) {
        throw DecodeFailure{where +
                            ": not a keyboard shortcut with keyCode, modifierRawValue "
                            "and keyLabel"};
    }
    return *shortcut;
}

MockupScene readScene(const json& document) {
    ObjectReader r(document, "");
    MockupScene s;
    s.appearance = r.optional<MockupScene::Appearance>("appearance", enumReader(appearanceCases));
    s.theme = r.optional<OverlayTheme>("theme", enumReader(themeCases));
    s.density = r.optional<Density>("density", enumReader(densityCases));
    s.increaseContrast = r.optional<bool>("increaseContrast", readBool);
    s.reduceTransparency = r.optional<bool>("reduceTransparency", readBool);
    s.reduceMotion = r.optional<bool>("reduceMotion", readBool);
    s.accent = r.optional<MockupScene::Accent>("accent", enumReader(accentCases));
    s.nativeColorTable = r.optional<std::string>("nativeColorTable", readString);
    s.previews = r.optional<bool>("previews", readBool);
    s.previewStatus =
        r.optional<MockupScene::PreviewStatus>("previewStatus", enumReader(previewStatusCases));
    s.previewAgeSeconds = r.optional<double>("previewAgeSeconds", readBoundedNumber);
    s.storedPreviewAgeSeconds = r.optional<double>("storedPreviewAgeSeconds", readBoundedNumber);
    s.rootScrollOffset = r.optional<double>("rootScrollOffset", readBoundedNumber);
    s.selected = r.optional<std::int64_t>("selected", readInteger);
    s.keyboardMovesAfterPresentation =
        r.optional<std::int64_t>("keyboardMovesAfterPresentation", readInteger);
    s.hovered = r.optional<std::int64_t>("hovered", readInteger);
    s.collapsed =
        r.optional<std::vector<std::string>>("collapsed", [](const json& v, const std::string& w) {
            return readArray<std::string>(v, w, readString);
        });
    s.splitSafariByProfile = r.optional<bool>("splitSafariByProfile", readBool);
    s.groupsTabsByWindow = r.optional<bool>("groupsTabsByWindow", readBool);
    s.openGroup = r.optional<bool>("openGroup", readBool);
    s.selectedInGroup = r.optional<std::int64_t>("selectedInGroup", readInteger);
    s.search = r.optional<std::string>("search", readString);
    s.secureInput = r.optional<bool>("secureInput", readBool);
    s.selectedInSearch = r.optional<std::int64_t>("selectedInSearch", readInteger);
    s.widenSearch = r.optional<bool>("widenSearch", readBool);
    s.geometry = r.optional<OverlayGeometry>("geometry", readGeometry);
    s.numberedShortcuts = r.optional<bool>("numberedShortcuts", readBool);
    s.applicationKeys = r.optional<std::vector<MockupScene::ApplicationKey>>(
        "applicationKeys", [](const json& v, const std::string& w) {
            return readArray<MockupScene::ApplicationKey>(v, w, readApplicationKey);
        });
    s.modifiers = r.optional<std::vector<MockupScene::Modifier>>(
        "modifiers", [](const json& v, const std::string& w) {
            return readArray<MockupScene::Modifier>(v, w, enumReader(modifierCases));
        });
    s.groupToggleKey = r.optional<KeyboardShortcut>("groupToggleKey", readShortcut);
    s.windows = readArray<MockupWindow>(r.required("windows"), "windows", readWindow);
    s.applications = r.optional<std::vector<MockupApplication>>(
        "applications", [](const json& v, const std::string& w) {
            return readArray<MockupApplication>(v, w, readApplication);
        });
    return s;
}

std::string_view nameOf(auto value, const auto& cases) {
    for (const auto& [name, item] : cases) {
        if (item == value) {
            return name;
        }
    }
    return {};
}

}  // namespace

WindowState MockupWindow::combinedState() const {
    WindowState combined;
    for (WindowState s : states.value_or(std::vector<WindowState>{})) {
        combined.insert(s);
    }
    if (state) {
        combined.insert(*state);
    }
    return combined;
}

std::variant<MockupScene, std::string> MockupScene::decode(std::string_view text) {
    json document = parseBoundedJson(text);
    if (document.is_discarded()) {
        return describeJsonFailure(text);
    }
    try {
        return readScene(document);
    } catch (const DecodeFailure& failure) {
        return failure.message;
    }
}

std::uint64_t MockupScene::modifierMask() const {
    std::uint64_t mask = 0;
    for (Modifier modifier : modifiers.value_or(std::vector<Modifier>{Modifier::command})) {
        switch (modifier) {
            case Modifier::command:
                mask |= 0x100000;
                break;
            case Modifier::control:
                mask |= 0x40000;
                break;
            case Modifier::option:
                mask |= 0x80000;
                break;
            case Modifier::shift:
                mask |= 0x20000;
                break;
        }
    }
    return mask & 0x1E0000;
}

std::string_view rawValue(MockupScene::Appearance appearance) {
    return nameOf(appearance, appearanceCases);
}

std::string_view rawValue(MockupScene::Accent accent) {
    return nameOf(accent, accentCases);
}

std::string MockupSceneError::description() const {
    return "invalidKeyboardMoveCount(" + std::to_string(invalidKeyboardMoveCount) + ")";
}

std::filesystem::path mockupHomeFolder() {
    const char* home = std::getenv("HOME");
    return home != nullptr ? std::filesystem::path(home) : std::filesystem::path("/");
}

namespace {

// "~" alone or "~/..." is the home folder; any other text is kept as written.
std::filesystem::path expandTilde(std::string_view path, const std::filesystem::path& home) {
    if (path == "~") {
        return home;
    }
    if (path.size() >= 2 && path[0] == '~' && path[1] == '/') {
        return home / std::filesystem::path(std::string(path.substr(2)));
    }
    return std::filesystem::path(std::string(path));
}

}  // namespace

std::filesystem::path standardizedMockupPath(std::string_view path,
                                             const std::filesystem::path& base,
                                             const std::filesystem::path& home) {
    std::filesystem::path expanded = expandTilde(path, home);
    if (!expanded.is_absolute()) {
        expanded = base / expanded;
    }
    return expanded.lexically_normal();
}

std::filesystem::path resolveMockupPath(std::string_view path,
                                        const std::filesystem::path& sceneFolder,
                                        const std::filesystem::path& home) {
    return standardizedMockupPath(path, sceneFolder, home);
}

std::variant<std::string, std::string> readMockupFile(const std::filesystem::path& file) {
    auto contents = readBoundedFileOrFailure(file, maximumMockupDocumentSize);
    if (auto* failure = std::get_if<BoundedFileFailure>(&contents)) {
        return std::variant<std::string, std::string>(
            std::in_place_index<1>,
            "The file \"" + file.string() + "\" couldn't be opened: " + failure->description());
    }
    return std::variant<std::string, std::string>(std::in_place_index<0>,
                                                  std::move(std::get<std::string>(contents)));
}

std::filesystem::path installedMockupScenesFolder() {
    return resourcesDirectory() / "scenes";
}

std::vector<std::string> installedMockupSceneNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::filesystem::path& file = entry->path();
        if (file.extension() != ".json" || !entry->is_regular_file(error)) {
            continue;
        }
        // A scene is a JSON object; the colour tables beside the scenes are
        // JSON arrays.
        std::ifstream stream(file);
        char first = 0;
        if (stream >> first && first == '{') {
            names.push_back(file.stem().string());
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::variant<LoadedMockupScene, MockupSceneLoadFailure> loadMockupScene(
    std::string_view path, const std::filesystem::path& currentDirectory,
    const std::filesystem::path& home, const std::filesystem::path& installedScenes) {
    std::filesystem::path sceneFile = standardizedMockupPath(path, currentDirectory, home);
    // Only a plain name may stand for an installed scene, so a path the user
    // typed is never quietly swapped for another file.
    const bool bareName = !path.empty() && path.find('/') == std::string_view::npos &&
                          path != "." && path != ".." && path.front() != '~';
    std::error_code error;
    if (bareName && !std::filesystem::exists(sceneFile, error)) {
        std::filesystem::path installed = installedScenes / std::string(path);
        if (installed.extension() != ".json") {
            installed += ".json";
        }
        if (std::filesystem::is_regular_file(installed, error)) {
            sceneFile = installed.lexically_normal();
        } else {
            auto contents = readMockupFile(sceneFile);
            if (contents.index() == 1) {
                std::string names;
                for (const std::string& name : installedMockupSceneNames(installedScenes)) {
                    names += (names.empty() ? "" : ", ") + name;
                }
                return MockupSceneLoadFailure{
                    sceneFile, "No installed scene has that name (" +
                                   (names.empty() ? std::string("none is installed")
                                                  : "the installed scenes: " + names) +
                                   "). " + std::get<1>(contents)};
            }
        }
    }
    auto contents = readMockupFile(sceneFile);
    if (contents.index() == 1) {
        return MockupSceneLoadFailure{sceneFile, std::get<1>(contents)};
    }
    auto decoded = MockupScene::decode(std::get<0>(contents));
    if (auto* message = std::get_if<std::string>(&decoded)) {
        return MockupSceneLoadFailure{sceneFile, *message};
    }
    LoadedMockupScene loaded;
    loaded.scene = std::move(std::get<MockupScene>(decoded));
    loaded.sceneFile = sceneFile;
    loaded.sceneFolder = sceneFile.parent_path();
    loaded.keyboardMoves = loaded.scene.keyboardMovesAfterPresentation.value_or(0);
    if (loaded.keyboardMoves < 0) {
        return MockupSceneLoadFailure{sceneFile,
                                      MockupSceneError{loaded.keyboardMoves}.description()};
    }
    return loaded;
}

std::string NativeColorTableError::description() const {
    switch (kind) {
        case Kind::missingRecord:
            return "Native color table has no record for " + std::string(rawValue(accent)) + ", " +
                   std::string(rawValue(appearance)) +
                   ", increaseContrast=" + (increaseContrast ? "true" : "false") + ".";
        case Kind::invalidColor:
            return "Native color table has invalid sRGB color " + colorText + "; expected #RRGGBB.";
        case Kind::missingPath:
            return "Native mockup requires nativeColorTable with recorded macOS colors.";
    }
    return {};
}

std::string description(const NativeColorFailure& failure) {
    if (const auto* error = std::get_if<NativeColorTableError>(&failure)) {
        return error->description();
    }
    return std::get<std::string>(failure);
}

std::variant<Color, NativeColorTableError> parseMockupColor(std::string_view text) {
    auto invalid = [&] {
        NativeColorTableError error;
        error.kind = NativeColorTableError::Kind::invalidColor;
        error.colorText = std::string(text);
        return error;
    };
    // Seven ASCII bytes are seven characters; any text that is not "#" and six
    // hexadecimal digits fails either way.
    if (text.size() != 7 || text[0] != '#') {
        return invalid();
    }
    std::uint32_t number = 0;
    for (char c : text.substr(1)) {
        int digit = (c >= '0' && c <= '9')   ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
        if (digit < 0) {
            return invalid();
        }
        number = number * 16 + static_cast<std::uint32_t>(digit);
    }
    return Color{((number >> 16) & 0xFF) / 255.0, ((number >> 8) & 0xFF) / 255.0,
                 (number & 0xFF) / 255.0, 1.0};
}

std::variant<NativeColorRecord, NativeColorFailure> findNativeColorRecord(
    std::string_view tableJson, MockupScene::Accent accent, MockupScene::Appearance appearance,
    bool increaseContrast) {
    json document = parseBoundedJson(tableJson);
    if (document.is_discarded()) {
        return NativeColorFailure(describeJsonFailure(tableJson));
    }
    std::vector<NativeColorRecord> records;
    try {
        records = readArray<NativeColorRecord>(
            document, "table", [](const json& value, const std::string& where) {
                ObjectReader r(value, where);
                NativeColorRecord record;
                record.accent =
                    enumerationValue(r.required("accent"), r.pathOf("accent"), accentCases);
                record.appearance = enumerationValue(r.required("appearance"),
                                                     r.pathOf("appearance"), appearanceCases);
                record.increaseContrast =
                    readBool(r.required("increaseContrast"), r.pathOf("increaseContrast"));
                record.macOSVersion =
                    readString(r.required("macOSVersion"), r.pathOf("macOSVersion"));
                record.selectedContentBackgroundColor =
                    readString(r.required("selectedContentBackgroundColor"),
                               r.pathOf("selectedContentBackgroundColor"));
                record.controlAccentColor =
                    readString(r.required("controlAccentColor"), r.pathOf("controlAccentColor"));
                return record;
            });
    } catch (const DecodeFailure& failure) {
        return NativeColorFailure(failure.message);
    }
    for (const NativeColorRecord& record : records) {
        if (record.accent != accent || record.appearance != appearance ||
            record.increaseContrast != increaseContrast) {
            continue;
        }
        for (const std::string* text :
             {&record.controlAccentColor, &record.selectedContentBackgroundColor}) {
            auto color = parseMockupColor(*text);
            if (auto* error = std::get_if<NativeColorTableError>(&color)) {
                return NativeColorFailure(*error);
            }
        }
        return record;
    }
    NativeColorTableError missing;
    missing.kind = NativeColorTableError::Kind::missingRecord;
    missing.accent = accent;
    missing.appearance = appearance;
    missing.increaseContrast = increaseContrast;
    return NativeColorFailure(missing);
}

}  // namespace vorsett
