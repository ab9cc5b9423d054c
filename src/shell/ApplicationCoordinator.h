#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "settings/AppSettings.h"

namespace vorsett {

class PreviewCache;

// Relaunches the program (so that a permission granted since it started takes
// effect), leaving a note for the new instance about which window to open,
// and switches window previews on and off for the settings and welcome
// windows. Main queue.
class ApplicationCoordinator : public std::enable_shared_from_this<ApplicationCoordinator> {
  public:
    using Destination = AppSettings::RelaunchDestination;
    // The failure's text, or nothing when the new instance started.
    using Completion = std::function<void(std::optional<std::string> error)>;
    // Starts the new instance and reports the outcome, on any thread.
    using LaunchReplacement = std::function<void(Completion)>;

    static std::shared_ptr<ApplicationCoordinator> make(std::shared_ptr<AppSettings> settings,
                                                        std::shared_ptr<PreviewCache> previewCache,
                                                        LaunchReplacement launchReplacement,
                                                        std::function<void()> terminate);

    // Notes the destination, starts the new instance and, once it runs, calls
    // `completion` with no error and then ends this instance. When it cannot
    // be started the note is taken back, `completion` gets the error and this
    // instance goes on. `completion` runs on the main queue, and not at all
    // once the coordinator is gone.
    void relaunch(Destination destination, Completion completion);
    void setRelaunchPending(bool pending, Destination destination);

    // Writes the previews switch; switching off also empties the cache.
    void setPreviewsEnabled(bool enabled);
    const std::shared_ptr<PreviewCache>& previewCache() const { return previewCache_; }

  private:
    ApplicationCoordinator(std::shared_ptr<AppSettings> settings,
                           std::shared_ptr<PreviewCache> previewCache,
                           LaunchReplacement launchReplacement, std::function<void()> terminate);

    void completeRelaunch(Destination destination, const std::optional<std::string>& error,
                          const Completion& completion);

    const std::shared_ptr<AppSettings> settings_;
    const std::shared_ptr<PreviewCache> previewCache_;
    const LaunchReplacement launchReplacement_;
    const std::function<void()> terminate_;
};

}  // namespace vorsett
