#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/Runtime.h"
#include "platform/ScreenCapture.h"

namespace vorsett {

class SimulatedDesktop;

// The screen-capture face of a `SimulatedDesktop`. The shareable windows are
// the desktop's listed windows as they are when the answer is given; a
// captured image is the configured size and every pixel of it encodes the
// window's number (`windowNumberShownBy`), so a test can tell which window a
// stored preview shows. Answers come on a queue of their own after the
// configured latency, so they arrive on another thread with a thread runtime
// and in virtual time with a virtual runtime.
//
// Access follows the desktop's screen-capture permission: without it the
// shareable content and every capture fail with an error.
class SimulatedScreenCapture : public ScreenCapture {
  public:
    explicit SimulatedScreenCapture(SimulatedDesktop& desktop) : desktop_(desktop) {}

    void requestShareableContent(ShareableContentOptions options,
                                 ShareableContentCompletion completion) override;
    void captureWindowImage(const ShareableWindow& window,
                            const WindowCaptureConfiguration& configuration,
                            WindowCaptureCompletion completion) override;
    bool preflightAccess() override;

    // The window number an image made by this service shows; nothing for
    // any other image.
    static std::optional<WindowNumber> windowNumberShownBy(const Image& image);

    // ---- Knobs ------------------------------------------------------------
    // Seconds before an enumeration of shareable content answers.
    void setContentLatency(double seconds);
    // Seconds before a window capture answers.
    void setCaptureLatency(double seconds);
    // Enumerations answer without content and with this error (nothing
    // makes them succeed again).
    void failShareableContent(std::optional<std::string> error);
    // A service that never answers: while false, requests are accepted and
    // their completions are kept, never called.
    void setShareableContentAnswers(bool answers);
    void setCaptureAnswers(bool answers);
    // The window is left out of the shareable content (as windows of
    // processes that exclude themselves from recording are).
    void setShareable(WindowNumber window, bool shareable);
    // Captures of the window answer without an image and with an error.
    void failCaptures(WindowNumber window, bool fails = true);

    // ---- Looking at what was asked -----------------------------------------
    struct CaptureRequest {
        WindowNumber window = 0;
        WindowCaptureConfiguration configuration;
    };
    std::size_t shareableContentRequestCount() const;
    std::vector<CaptureRequest> captureRequests() const;
    // Requests accepted and kept without an answer.
    std::size_t unansweredCount() const;

  private:
    std::shared_ptr<SerialQueue> answerQueue();
    ShareableContent currentContent(const ShareableContentOptions& options) const;
    std::shared_ptr<const Image> imageOf(WindowNumber window,
                                         const WindowCaptureConfiguration& configuration,
                                         std::optional<ScreenCaptureError>& error) const;

    SimulatedDesktop& desktop_;
    mutable std::mutex mutex_;
    std::shared_ptr<SerialQueue> queue_;
    double contentLatency_ = 0;
    double captureLatency_ = 0;
    std::optional<std::string> contentError_;
    bool contentAnswers_ = true;
    bool captureAnswers_ = true;
    std::set<WindowNumber> unshareable_;
    std::set<WindowNumber> failingCaptures_;
    std::size_t contentRequests_ = 0;
    std::vector<CaptureRequest> captureRequests_;
    std::vector<ShareableContentCompletion> heldContentCompletions_;
    std::vector<WindowCaptureCompletion> heldCaptureCompletions_;
};

}  // namespace vorsett
