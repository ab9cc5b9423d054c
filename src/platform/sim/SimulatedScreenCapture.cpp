#include "platform/sim/SimulatedScreenCapture.h"

#include <algorithm>

#include "platform/sim/SimulatedDesktop.h"
#include "platform/sim/SimulatedPorts.h"

namespace vorsett {

namespace {

// The pixel word of an image of `window`: opaque, the number in the colour
// channels.
std::uint32_t pixelOf(WindowNumber window) {
    return 0xFF000000u | (window & 0x00FFFFFFu);
}

}  // namespace

// ---- The desktop's face ------------------------------------------------------

std::shared_ptr<ScreenCapture> SimulatedDesktop::screenCapture() {
    return std::shared_ptr<ScreenCapture>(shared_from_this(), &simulatedScreenCapture());
}

SimulatedScreenCapture& SimulatedDesktop::simulatedScreenCapture() {
    std::lock_guard lock(mutex_);
    if (!screenCapture_) {
        screenCapture_ = std::make_shared<SimulatedScreenCapture>(*this);
    }
    return *screenCapture_;
}

// ---- Service -------------------------------------------------------------------

std::shared_ptr<SerialQueue> SimulatedScreenCapture::answerQueue() {
    std::lock_guard lock(mutex_);
    if (!queue_) {
        queue_ = desktop_.runtime().makeQueue("simulated-screen-capture",
                                              QualityOfService::userInitiated);
    }
    return queue_;
}

bool SimulatedScreenCapture::preflightAccess() {
    return desktop_.windowServer()->preflightScreenCaptureAccess();
}

ShareableContent SimulatedScreenCapture::currentContent(
    const ShareableContentOptions& options) const {
    std::set<WindowNumber> unshareable;
    {
        std::lock_guard lock(mutex_);
        unshareable = unshareable_;
    }
    ShareableContent content;
    std::lock_guard lock(desktop_.mutex_);
    for (WindowNumber number : desktop_.stacking_) {
        const auto& window = desktop_.windows_.at(number);
        if (!window.spec.listed || unshareable.count(number) > 0) {
            continue;
        }
        const bool onScreen = desktop_.windowIsOnScreen(window);
        if (options.onScreenWindowsOnly && !onScreen) {
            continue;
        }
        if (options.excludesDesktopWindows && window.spec.layer <= desktopIconLayer) {
            continue;
        }
        ShareableWindow shareable;
        shareable.windowID = number;
        shareable.frame = window.spec.frame;
        shareable.owningProcessIdentifier = window.process;
        if (const auto* process = desktop_.findProcess(window.process)) {
            shareable.owningBundleIdentifier = process->facts.bundleIdentifier;
        }
        shareable.title = window.spec.title;
        shareable.isOnScreen = onScreen;
        content.windows.push_back(std::move(shareable));
    }
    return content;
}

void SimulatedScreenCapture::requestShareableContent(ShareableContentOptions options,
                                                     ShareableContentCompletion completion) {
    double latency = 0;
    {
        std::lock_guard lock(mutex_);
        ++contentRequests_;
        if (!contentAnswers_) {
            heldContentCompletions_.push_back(std::move(completion));
            return;
        }
        latency = contentLatency_;
    }
    std::weak_ptr<SimulatedDesktop> desktop = desktop_.weak_from_this();
    answerQueue()->asyncAfter(
        latency, [this, desktop, options, completion = std::move(completion)] {
            std::shared_ptr<SimulatedDesktop> alive = desktop.lock();
            if (!alive) {
                return;
            }
            std::optional<std::string> failure;
            {
                std::lock_guard lock(mutex_);
                failure = contentError_;
            }
            if (!failure && !preflightAccess()) {
                failure = "The user declined screen recording for this application";
            }
            if (failure) {
                completion(std::nullopt, ScreenCaptureError{*failure});
                return;
            }
            completion(currentContent(options), std::nullopt);
        });
}

std::shared_ptr<const Image> SimulatedScreenCapture::imageOf(
    WindowNumber window, const WindowCaptureConfiguration& configuration,
    std::optional<ScreenCaptureError>& error) const {
    if (!desktop_.windowServer()->preflightScreenCaptureAccess()) {
        error = ScreenCaptureError{"The user declined screen recording for this application"};
        return nullptr;
    }
    {
        std::lock_guard lock(mutex_);
        if (failingCaptures_.count(window) > 0) {
            error = ScreenCaptureError{"The window could not be captured"};
            return nullptr;
        }
    }
    {
        std::lock_guard lock(desktop_.mutex_);
        if (desktop_.findWindow(window) == nullptr) {
            error = ScreenCaptureError{"The window is no longer available"};
            return nullptr;
        }
    }
    if (configuration.width <= 0 || configuration.height <= 0) {
        error = ScreenCaptureError{"The capture size is empty"};
        return nullptr;
    }
    std::vector<std::uint32_t> pixels(
        static_cast<std::size_t>(configuration.width) * configuration.height, pixelOf(window));
    return std::make_shared<const Image>(configuration.width, configuration.height,
                                         std::move(pixels));
}

void SimulatedScreenCapture::captureWindowImage(const ShareableWindow& window,
                                                const WindowCaptureConfiguration& configuration,
                                                WindowCaptureCompletion completion) {
    double latency = 0;
    {
        std::lock_guard lock(mutex_);
        captureRequests_.push_back(CaptureRequest{window.windowID, configuration});
        if (!captureAnswers_) {
            heldCaptureCompletions_.push_back(std::move(completion));
            return;
        }
        latency = captureLatency_;
    }
    std::weak_ptr<SimulatedDesktop> desktop = desktop_.weak_from_this();
    answerQueue()->asyncAfter(latency, [this, desktop, number = window.windowID, configuration,
                                        completion = std::move(completion)] {
        std::shared_ptr<SimulatedDesktop> alive = desktop.lock();
        if (!alive) {
            return;
        }
        std::optional<ScreenCaptureError> error;
        std::shared_ptr<const Image> image = imageOf(number, configuration, error);
        completion(std::move(image), std::move(error));
    });
}

std::optional<WindowNumber> SimulatedScreenCapture::windowNumberShownBy(const Image& image) {
    if (image.pixelWidth() <= 0 || image.pixelHeight() <= 0) {
        return std::nullopt;
    }
    const std::uint32_t first = image.pixel(0, 0);
    if ((first & 0xFF000000u) != 0xFF000000u) {
        return std::nullopt;
    }
    // Read row by row: a kept preview holds its pixels packed, not as words.
    std::vector<std::uint32_t> row(static_cast<std::size_t>(image.pixelWidth()));
    for (int y = 0; y < image.pixelHeight(); ++y) {
        if (image.isPackedRgb()) {
            image.unpackRow(y, row.data());
        } else {
            std::copy_n(
                image.pixels().begin() + static_cast<std::ptrdiff_t>(y) * image.pixelWidth(),
                image.pixelWidth(), row.begin());
        }
        if (std::any_of(row.begin(), row.end(), [first](std::uint32_t p) { return p != first; })) {
            return std::nullopt;
        }
    }
    return first & 0x00FFFFFFu;
}

// ---- Knobs and observations ----------------------------------------------------

void SimulatedScreenCapture::setContentLatency(double seconds) {
    std::lock_guard lock(mutex_);
    contentLatency_ = seconds;
}

void SimulatedScreenCapture::setCaptureLatency(double seconds) {
    std::lock_guard lock(mutex_);
    captureLatency_ = seconds;
}

void SimulatedScreenCapture::failShareableContent(std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    contentError_ = std::move(error);
}

void SimulatedScreenCapture::setShareableContentAnswers(bool answers) {
    std::lock_guard lock(mutex_);
    contentAnswers_ = answers;
}

void SimulatedScreenCapture::setCaptureAnswers(bool answers) {
    std::lock_guard lock(mutex_);
    captureAnswers_ = answers;
}

void SimulatedScreenCapture::setShareable(WindowNumber window, bool shareable) {
    std::lock_guard lock(mutex_);
    if (shareable) {
        unshareable_.erase(window);
    } else {
        unshareable_.insert(window);
    }
}

void SimulatedScreenCapture::failCaptures(WindowNumber window, bool fails) {
    std::lock_guard lock(mutex_);
    if (fails) {
        failingCaptures_.insert(window);
    } else {
        failingCaptures_.erase(window);
    }
}

std::size_t SimulatedScreenCapture::shareableContentRequestCount() const {
    std::lock_guard lock(mutex_);
    return contentRequests_;
}

std::vector<SimulatedScreenCapture::CaptureRequest> SimulatedScreenCapture::captureRequests()
    const {
    std::lock_guard lock(mutex_);
    return captureRequests_;
}

std::size_t SimulatedScreenCapture::unansweredCount() const {
    std::lock_guard lock(mutex_);
    return heldContentCompletions_.size() + heldCaptureCompletions_.size();
}

}  // namespace vorsett
