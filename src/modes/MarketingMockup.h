#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inventory/MRUStore.h"
#include "modes/CommandLineMode.h"
#include "modes/MockupScene.h"
#include "modes/MockupWorld.h"
#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "settings/AppSettings.h"
#include "settings/KeyboardShortcut.h"

namespace vorsett {

// One preview image the mock-up places in the overlay's preview cache, dated
// as if it had been captured then (continuous clock).
struct MockupPreviewImage {
    WindowIdentity identity;
    std::shared_ptr<const Image> image;
    double capturedAt = 0;
};

// How many window previews the overlay's preview cache holds at once.
inline constexpr std::size_t mockupPreviewCacheLimit = 12;

// Everything the overlay needs to show a scene's world, gathered by the run.
struct MockupOverlayRequest {
    std::shared_ptr<AppSettings> settings;
    // Filled with the world's windows, most recent first.
    std::shared_ptr<MRUStore> store;
    // The applications answer the overlay's running-application discovery;
    // the icon images back the records' icon handles.
    std::shared_ptr<const MockupContent> content;
    // The scene, for the overlay state it asks for (selection, scroll offset,
    // open group, search, secure input, hover).
    std::shared_ptr<const MockupScene> scene;
    OverlayAppearanceEnvironment appearanceEnvironment;
    // The application's appearance, when the scene names one.
    std::optional<MockupScene::Appearance> applicationAppearance;
    std::optional<bool> groupsTabsByWindow;
    // The preview footer says previews are unavailable.
    bool previewsUnavailable = false;
    std::optional<double> previewSnapshotAge;
    KeyboardShortcut overlaySearchShortcut;
    std::optional<KeyboardShortcut> overlayRowsShortcut;
    std::optional<KeyboardShortcut> overlayGroupToggleShortcut;
    // Least recent first, so that the most recent windows' images are the
    // newest entries of the cache.
    std::vector<MockupPreviewImage> previews;
};

// Where a written image went.
enum class MockupImageDestination {
    // The file the output names (or the file its links lead to).
    file,
    // A descriptor the process was started with, other than standard output.
    descriptor,
    // Standard output itself (/dev/stdout), where the image is all there is.
    standardOutput,
};

// What became of one capture of the overlay into an image file.
struct MockupCaptureResult {
    // Set when the capture could not even begin (there is nothing to grab).
    std::optional<std::string> startError;
    // 0 when the capture finished; any other value is a failure.
    int status = 0;
    // Whether this capture itself wrote the file. A file that was already
    // there does not count.
    bool wroteImage = false;
    // Why a capture that began failed, as the system says it ("No such file
    // or directory"); empty when there is no more to say than the status.
    std::string failureCause;
    MockupImageDestination destination = MockupImageDestination::file;
};

// The overlay a mock-up shows, over the run's private switcher parts. The
// panel controller stands behind it in the program; tests use their own.
class MockupOverlay {
  public:
    virtual ~MockupOverlay() = default;

    // Opens the overlay on the main display for the request's world and
    // applies the scene's overlay state. `firstFrameShown` is called once
    // when the first frame is up, `sessionDidEnd` whenever the overlay's
    // session ends; either may be called inside this call (a world with
    // nothing to show ends the session at once).
    virtual void open(const MockupOverlayRequest& request, std::function<void()> firstFrameShown,
                      std::function<void()> sessionDidEnd) = 0;
    virtual bool isPrimaryPanelVisible() const = 0;
    // The number by which the system knows the primary panel's window.
    virtual std::uint64_t primaryWindowNumber() const = 0;
    // How many rows a forward move cycles through: the length of the list
    // the overlay shows now.
    virtual std::size_t selectableTargetCount() const = 0;
    // Moves the selection one step forward.
    virtual void moveForward() = 0;
    // Redraws every presented panel that needs it, primary first.
    virtual void displaySurfacesIfNeeded() = 0;
    // Draws the primary panel into an image and writes it to `file`.
    virtual MockupCaptureResult capturePrimaryPanel(const std::filesystem::path& file) = 0;
};

// How many forward moves to make for a scene's move count over a list of
// `listLength` rows. The selection wraps, so a count that goes round the list
// ends where its remainder does. At least one move is kept for any count above
// 0: the first also brings a selection from outside the list onto it and
// drops the hover.
std::int64_t effectiveMockupMoveCount(std::int64_t count, std::size_t listLength);

// Puts `bytes` at `file`, replacing what is there only once all of it is
// written: the bytes go to a new file beside the target first, which takes
// the target's name (and keeps its permissions) at the end. A symbolic link
// is followed and the file it leads to replaced; anything at the end that is
// not a regular file (a pipe, a device, a socket, a folder) is refused and
// left as it is. A path that names a descriptor the process was started
// with (/dev/stdout, /dev/fd/3) is written to that descriptor instead, and
// `destination` says so. The path is only ever a file name. Nothing on
// success; otherwise the reason ("No such file or directory", "Is a
// directory", "it is a named pipe (FIFO), ..."), with the target left as it
// was and no new file left behind.
std::optional<std::string> writeMockupImageFile(const std::filesystem::path& file,
                                                std::string_view bytes,
                                                MockupImageDestination* destination = nullptr);

// Where the run's lines go and how it ends early; the real ones write to the
// process's standard streams and exit.
struct MockupRunOutput {
    std::function<void(std::string_view)> standardOutput;
    std::function<void(std::string_view)> standardError;
    // Ends the process at once with the status, without the completion.
    std::function<void(int)> exitProcess;

    // Lines to the process's standard output through `output`, which notes
    // one that cannot be written, and to its standard error after the
    // program's name.
    static MockupRunOutput process(std::shared_ptr<ModeOutput> output);
};

// The mock-up mode: a scene file becomes a made-up desktop, the overlay opens
// on it and either stays until its session ends or is saved as an image.
class MarketingMockup : public std::enable_shared_from_this<MarketingMockup> {
  public:
    using Scene = MockupScene;
    using Window = MockupWindow;
    using Tab = MockupTab;
    using Application = MockupApplication;
    using Content = MockupContent;
    using SceneError = MockupSceneError;

    struct Dependencies {
        std::shared_ptr<MockupOverlay> overlay;
        std::shared_ptr<MockupWorldSystem> system;
        // The system's own appearance environment before the scene changes it.
        OverlayAppearanceEnvironment systemAppearance;
        Rect mainDisplayBounds;
        std::filesystem::path currentDirectory;
        std::filesystem::path home;
        MockupRunOutput output;
        // Whether the overlay is shown on a screen someone sees; drawn only
        // offscreen (no display), it can be written to a file and nothing
        // more: no key can reach it to close it.
        bool overlayIsSeen = true;
    };

    static constexpr double interactiveMovesDelay = 1.0;
    static constexpr double captureDelay = 1.0;
    static constexpr double firstSearchFrameCaptureDelay = 0.05;

    explicit MarketingMockup(Dependencies dependencies);

    // Main queue. Runs the mode over `arguments` (the whole command line).
    // Returns once the overlay is open and the delayed work scheduled; ends
    // through `completion`, or on failure with one line on standard error and
    // exit status 1.
    void run(const std::vector<std::string>& arguments, ModeCompletion completion);

    const std::shared_ptr<MRUStore>& store() const { return store_; }

  private:
    // Each answers false after it ended the run with an error line.
    bool fail(std::string_view line);
    void writeSettings(AppSettings& settings, const MockupScene& scene) const;
    std::vector<MockupPreviewImage> seedPreviews(const MockupContent& content,
                                                 double storedAge) const;
    void performKeyboardMoves(std::int64_t count);
    // Moves the selection forward `count` times in effect, redrawing after
    // each move made.
    void moveForward(std::int64_t count);
    void captureWindow(std::int64_t count, const std::string& outputPath,
                       ModeCompletion completion);
    void finishCapture(const MockupCaptureResult& result, const std::filesystem::path& expanded,
                       const std::string& outputPath, ModeCompletion completion);
    void sessionDidEnd(const std::optional<std::string>& outputPath, ModeCompletion completion);

    Dependencies dependencies_;
    std::shared_ptr<MRUStore> store_;
    std::shared_ptr<AppSettings> settings_;
    // Touched on the main queue only.
    bool captureSucceeded_ = false;
};

}  // namespace vorsett
