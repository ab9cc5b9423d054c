#include "modes/MarketingMockup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/Confinement.h"
#include "platform/FileReplacement.h"
#include "platform/Runtime.h"
#include "platform/StartDescriptors.h"

namespace vorsett {

namespace {

constexpr std::string_view usageLine =
    "error: usage: Vorsett --mockup <scene.json> [--output <image.png>]";
constexpr std::string_view unseenLine =
    "error: no display to show the mock-up on; give --output <image.png> to write it to a file";
constexpr std::string_view sessionEndLine =
    "error: mockup session ended before capture, no image written";

// A capture that did not produce the image, with the cause the system gave.
std::string cannotWriteLine(const std::string& outputPath, const std::string& cause) {
    return "error: cannot write the image to " + outputPath + (cause.empty() ? "" : ": " + cause);
}

// The key the overlay's search hint shows: the key code of the letter S.
constexpr std::int64_t searchKeyCode = 1;

// The name of the first window of `bundleIdentifier` in `windows` when that
// window has one; else the identifier. Later windows are not looked at.
template <class Window, class Name, class App>
std::string firstWindowName(const std::vector<Window>& windows, const std::string& bundleIdentifier,
                            App appOf, Name nameOf) {
    for (const Window& window : windows) {
        if (appOf(window) == bundleIdentifier) {
            std::optional<std::string> name = nameOf(window);
            return name ? *name : bundleIdentifier;
        }
    }
    return bundleIdentifier;
}

// What a file that is not a regular file is, as the refusal names it.
std::string_view kindOfSpecialFile(mode_t mode) {
    if (S_ISFIFO(mode)) {
        return "a named pipe (FIFO)";
    }
    if (S_ISCHR(mode)) {
        return "a character device";
    }
    if (S_ISBLK(mode)) {
        return "a block device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "something other than a file";
}

}  // namespace

std::int64_t effectiveMockupMoveCount(std::int64_t count, std::size_t listLength) {
    if (count <= 0) {
        return 0;
    }
    if (listLength == 0) {
        return 1;
    }
    const auto length = static_cast<std::uint64_t>(listLength);
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(count) - 1) % length + 1);
}

std::optional<std::string> writeMockupImageFile(const std::filesystem::path& file,
                                                std::string_view bytes,
                                                MockupImageDestination* destination) {
    if (destination != nullptr) {
        *destination = MockupImageDestination::file;
    }
    // A descriptor the shell opened for the program (/dev/stdout, /dev/fd/3)
    // gets the image as the shell set it up: appended to a log opened with
    // `>>`, into the file `>` opened, down a pipe. Following the link to the
    // file behind it and renaming over that would throw the log away.
    if (std::optional<int> descriptor = StartDescriptors::namedBy(file)) {
        if (!writeAllToDescriptor(*descriptor, bytes)) {
            return std::string(std::strerror(errno));
        }
        if (destination != nullptr) {
            *destination = StartDescriptors::isStandardOutput(*descriptor)
                               ? MockupImageDestination::standardOutput
                               : MockupImageDestination::descriptor;
        }
        return std::nullopt;
    }
    // What the path leads to, links followed as the system follows them (a
    // link into /proc included). Only a regular file is ever replaced: a pipe
    // or a device put there is the user's, and renaming the image over it
    // would take its place.
    struct stat status {};
    if (::stat(file.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            return std::string(std::strerror(EISDIR));
        }
        if (!S_ISREG(status.st_mode)) {
            return "it is " + std::string(kindOfSpecialFile(status.st_mode)) +
                   ", not a regular file, and was left as it is";
        }
    } else if (errno != ENOENT) {
        return std::string(std::strerror(errno));
    }
    // A symbolic link stays a link: the file it leads to (which need not
    // exist yet) is the one replaced, in its own folder. A new image may be
    // read and written by everyone the creation mask allows, as any file the
    // user makes; one that replaces a file keeps that file's permissions.
    if (std::optional<int> error = replaceFileAtomically(file, bytes, 0666)) {
        return std::string(std::strerror(*error));
    }
    return std::nullopt;
}

MockupRunOutput MockupRunOutput::process(std::shared_ptr<ModeOutput> output) {
    return MockupRunOutput{
        [output](std::string_view line) { output->writeLine(line); },
        // Said as the program's other lines are, after its name.
        [](std::string_view line) { writeStandardError("vorsett: " + std::string(line)); },
        // At once: no completion, no termination sequence, no destructors of
        // the toolkit's objects.
        [](int status) { std::_Exit(status); },
    };
}

MarketingMockup::MarketingMockup(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), store_(std::make_shared<MRUStore>()) {}

bool MarketingMockup::fail(std::string_view line) {
    dependencies_.output.standardError(line);
    dependencies_.output.exitProcess(1);
    return false;
}

void MarketingMockup::writeSettings(AppSettings& settings, const MockupScene& scene) const {
    UserDefaults& defaults = settings.defaults();
    defaults.set(AppSettings::Key::overlayTheme,
                 std::string(rawValue(scene.theme.value_or(OverlayTheme::mist))));
    defaults.set(AppSettings::Key::splitsSafariByProfile,
                 scene.splitSafariByProfile.value_or(false));
    if (scene.density) {
        defaults.set(
            AppSettings::Key::density,
            std::string(*scene.density == Density::comfortable ? "comfortable" : "compact"));
    }
    defaults.set(AppSettings::Key::numberedShortcutsEnabled,
                 scene.numberedShortcuts.value_or(true));

    std::vector<AppSettings::ApplicationKey> keys;
    for (const MockupScene::ApplicationKey& key :
         scene.applicationKeys.value_or(std::vector<MockupScene::ApplicationKey>{})) {
        std::string name = firstWindowName(
            scene.windows, key.app, [](const MockupWindow& w) { return w.app; },
            [](const MockupWindow& w) { return w.name; });
        keys.push_back(AppSettings::ApplicationKey{
            AppSettings::CollapsedApplication{key.app, name, std::nullopt},
            KeyboardShortcut(key.keyCode, 0, key.key)});
    }
    settings.setApplicationKeys(keys);

    defaults.set(AppSettings::Key::previewsEnabled, scene.previews.value_or(true));
    settings.setOverlayGeometry(scene.geometry.value_or(OverlayGeometry{}));
    settings.setDisplayVisibility(AppSettings::DisplayVisibility::mainDisplay);
    for (const MockupWindow& window : scene.windows) {
        if (window.tabPresentation) {
            settings.setEligibleWindowTabPresentation(*window.tabPresentation, window.app);
        }
    }
}

std::vector<MockupPreviewImage> MarketingMockup::seedPreviews(const MockupContent& content,
                                                              double storedAge) const {
    // The locations come most recent first. The cache keeps a fixed number of
    // images, so the most recent windows get theirs and the rest are left out
    // with one warning, instead of the cache evicting an arbitrary subset.
    std::vector<MockupPreviewImage> seeded;
    std::size_t dropped = 0;
    for (const auto& [identity, location] : content.previewURLs) {
        if (seeded.size() == mockupPreviewCacheLimit) {
            ++dropped;
            continue;
        }
        std::shared_ptr<const Image> image = dependencies_.system->loadImage(location);
        if (!image) {
            dependencies_.output.standardError("Preview " + location.string() + " could not load");
            continue;
        }
        seeded.push_back(
            MockupPreviewImage{identity, std::move(image), runtime().continuousTime() - storedAge});
    }
    if (dropped > 0) {
        dependencies_.output.standardError(
            "warning: " + std::to_string(dropped) + " preview image" + (dropped == 1 ? "" : "s") +
            " left out: the preview cache holds the " + std::to_string(mockupPreviewCacheLimit) +
            " of the most recent windows");
    }
    // Least recent first, so the most recent image is the cache's newest.
    std::reverse(seeded.begin(), seeded.end());
    return seeded;
}

void MarketingMockup::run(const std::vector<std::string>& arguments, ModeCompletion completion) {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::optional<std::string> scenePath = argumentValue("--mockup", arguments);
    if (!scenePath) {
        fail(usageLine);
        return;
    }
    if (!dependencies_.overlayIsSeen && !argumentValue("--output", arguments)) {
        fail(unseenLine);
        return;
    }
    auto loaded = loadMockupScene(*scenePath, dependencies_.currentDirectory, dependencies_.home);
    if (auto* failure = std::get_if<MockupSceneLoadFailure>(&loaded)) {
        fail("error: mockup scene " + failure->sceneFile.string() +
             " could not load: " + failure->description);
        return;
    }
    LoadedMockupScene& scene = std::get<LoadedMockupScene>(loaded);
    if (std::optional<std::string> limit = checkMockupWorldLimits(scene.scene)) {
        fail("error: mockup scene " + scene.sceneFile.string() + " could not load: " + *limit);
        return;
    }

    auto environment = makeMockupAppearanceEnvironment(scene.scene, scene.sceneFolder,
                                                       dependencies_.systemAppearance);
    if (auto* failure = std::get_if<NativeColorFailure>(&environment)) {
        fail("error: " + description(*failure));
        return;
    }

    settings_ = std::make_shared<AppSettings>(makeModeSuite(CommandLineModeKind::mockup));
    writeSettings(*settings_, scene.scene);

    auto content = std::make_shared<MockupContent>(makeMockupContent(
        scene.scene, scene.sceneFolder, dependencies_.mainDisplayBounds, *dependencies_.system));
    store_->reconcileWindows(content->windows, std::nullopt);

    for (const std::string& bundleIdentifier :
         scene.scene.collapsed.value_or(std::vector<std::string>{})) {
        std::string name = firstWindowName(
            content->windows, bundleIdentifier,
            [](const WindowModel& w) { return w.applicationBundleIdentifier.value_or(""); },
            [](const WindowModel& w) { return std::optional<std::string>(w.applicationName); });
        settings_->setApplicationGrouped(
            AppSettings::CollapsedApplication{bundleIdentifier, name, std::nullopt}, true);
    }

    MockupOverlayRequest request;
    request.settings = settings_;
    request.store = store_;
    request.previews = seedPreviews(*content, scene.scene.storedPreviewAgeSeconds.value_or(0.0));
    request.content = content;
    request.scene = std::make_shared<const MockupScene>(scene.scene);
    request.appearanceEnvironment = std::get<OverlayAppearanceEnvironment>(environment);
    request.applicationAppearance = scene.scene.appearance;
    request.groupsTabsByWindow = scene.scene.groupsTabsByWindow;
    request.previewsUnavailable = scene.scene.previewStatus == MockupScene::PreviewStatus::failed;
    request.previewSnapshotAge = scene.scene.previewAgeSeconds;

    const std::uint64_t mask = scene.scene.modifierMask();
    request.overlaySearchShortcut = KeyboardShortcut(
        searchKeyCode, mask, KeyboardShortcut::keyLabelForKeyCode(searchKeyCode).value_or("S"));
    if (std::optional<KeyboardShortcut> rows = settings_->effectiveRowsCycleKey()) {
        std::string label =
            KeyboardShortcut::keyLabelForKeyCode(rows->keyCode).value_or(rows->keyLabel);
        request.overlayRowsShortcut = KeyboardShortcut(rows->keyCode, mask, label);
    }
    if (scene.scene.groupToggleKey) {
        request.overlayGroupToggleShortcut = KeyboardShortcut(
            scene.scene.groupToggleKey->keyCode, mask, scene.scene.groupToggleKey->keyLabel);
    }

    std::optional<std::string> outputPath = argumentValue("--output", arguments);
    const bool firstSearchFrame = hasSwitch(arguments, "--capture-first-search-frame");
    const std::int64_t moves = scene.keyboardMoves;
    std::weak_ptr<MarketingMockup> weakSelf = weak_from_this();

    auto firstFrameShown = [weakSelf, outputPath, firstSearchFrame, moves, completion] {
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        auto& main = *runtime().mainQueue();
        if (outputPath) {
            double delay = firstSearchFrame ? firstSearchFrameCaptureDelay : captureDelay;
            hopAfter(main, delay, weakSelf, [moves, path = *outputPath, completion](auto& me) {
                me.captureWindow(moves, path, completion);
            });
            return;
        }
        if (moves > 0) {
            hopAfter(main, interactiveMovesDelay, weakSelf,
                     [moves](auto& me) { me.performKeyboardMoves(moves); });
        }
        self->dependencies_.output.standardOutput(
            "Mockup overlay is window " +
            std::to_string(self->dependencies_.overlay->primaryWindowNumber()) +
            ". Press Escape to close.");
    };
    auto sessionEnded = [weakSelf, outputPath, completion] {
        if (auto self = weakSelf.lock()) {
            self->sessionDidEnd(outputPath, completion);
        }
    };
    dependencies_.overlay->open(request, firstFrameShown, sessionEnded);
}

void MarketingMockup::performKeyboardMoves(std::int64_t count) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!dependencies_.overlay->isPrimaryPanelVisible()) {
        return;
    }
    moveForward(count);
}

void MarketingMockup::moveForward(std::int64_t count) {
    VORSETT_ASSERT_MAIN_QUEUE();
    MockupOverlay& overlay = *dependencies_.overlay;
    overlay.displaySurfacesIfNeeded();
    const std::int64_t moves = effectiveMockupMoveCount(count, overlay.selectableTargetCount());
    for (std::int64_t i = 0; i < moves; ++i) {
        overlay.moveForward();
        overlay.displaySurfacesIfNeeded();
    }
}

void MarketingMockup::captureWindow(std::int64_t count, const std::string& outputPath,
                                    ModeCompletion completion) {
    VORSETT_ASSERT_MAIN_QUEUE();
    moveForward(count);
    // Only a leading "~" is expanded; the rest of the path stays as given and
    // is only ever a file name, never an option of anything.
    std::filesystem::path expanded;
    if (outputPath == "~" || outputPath.rfind("~/", 0) == 0) {
        expanded =
            dependencies_.home / outputPath.substr(std::min<std::size_t>(2, outputPath.size()));
    } else {
        expanded = outputPath;
    }
    MockupCaptureResult result = dependencies_.overlay->capturePrimaryPanel(expanded);
    if (result.startError) {
        fail(cannotWriteLine(outputPath, *result.startError));
        return;
    }
    // The capture ends like a process that reports back later: its outcome
    // is handled in a main-queue turn of its own, where a session end that
    // came meanwhile has already been seen.
    hop(*runtime().mainQueue(), weak_from_this(),
        [result, expanded, outputPath, completion](MarketingMockup& self) {
            self.finishCapture(result, expanded, outputPath, completion);
        });
}

void MarketingMockup::finishCapture(const MockupCaptureResult& result,
                                    const std::filesystem::path& expanded,
                                    const std::string& outputPath, ModeCompletion completion) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (result.status != 0) {
        fail(cannotWriteLine(outputPath, result.failureCause));
        return;
    }
    // An image sent to a descriptor (a pipe, say) leaves no file to find.
    const bool toFile = result.destination == MockupImageDestination::file;
    std::error_code error;
    if (!result.wroteImage || (toFile && !std::filesystem::is_regular_file(expanded, error))) {
        fail("error: no image was written to " + outputPath);
        return;
    }
    captureSucceeded_ = true;
    // On standard output the image is the whole output: a line after it
    // would end up inside the picture.
    if (result.destination != MockupImageDestination::standardOutput) {
        dependencies_.output.standardOutput("Wrote " + outputPath);
    }
    completion();
}

void MarketingMockup::sessionDidEnd(const std::optional<std::string>& outputPath,
                                    ModeCompletion completion) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (!outputPath || captureSucceeded_) {
        completion();
        return;
    }
    fail(sessionEndLine);
}

}  // namespace vorsett
