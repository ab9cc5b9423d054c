#include "shell/ApplicationCoordinator.h"

#include "platform/Confinement.h"
#include "platform/Runtime.h"
#include "previews/PreviewCache.h"

namespace vorsett {

std::shared_ptr<ApplicationCoordinator> ApplicationCoordinator::make(
    std::shared_ptr<AppSettings> settings, std::shared_ptr<PreviewCache> previewCache,
    LaunchReplacement launchReplacement, std::function<void()> terminate) {
    return std::shared_ptr<ApplicationCoordinator>(
        new ApplicationCoordinator(std::move(settings), std::move(previewCache),
                                   std::move(launchReplacement), std::move(terminate)));
}

ApplicationCoordinator::ApplicationCoordinator(std::shared_ptr<AppSettings> settings,
                                               std::shared_ptr<PreviewCache> previewCache,
                                               LaunchReplacement launchReplacement,
                                               std::function<void()> terminate)
    : settings_(std::move(settings)),
      previewCache_(std::move(previewCache)),
      launchReplacement_(std::move(launchReplacement)),
      terminate_(std::move(terminate)) {}

void ApplicationCoordinator::setRelaunchPending(bool pending, Destination destination) {
    const std::string_view key = destination == Destination::settings
                                     ? AppSettings::Key::settingsRelaunchPending
                                     : AppSettings::Key::welcomeRelaunchPending;
    settings_->defaults().set(key, pending);
}

void ApplicationCoordinator::relaunch(Destination destination, Completion completion) {
    VORSETT_ASSERT_MAIN_QUEUE();
    setRelaunchPending(true, destination);
    std::weak_ptr<ApplicationCoordinator> weak = weak_from_this();
    launchReplacement_(
        [weak, destination, completion = std::move(completion)](std::optional<std::string> error) {
            // The launcher may answer on any thread; flags, the caller and the
            // termination are all main-queue business.
            runtime().mainQueue()->async([weak, destination, completion, error] {
                if (auto strong = weak.lock()) {
                    strong->completeRelaunch(destination, error, completion);
                }
            });
        });
}

void ApplicationCoordinator::completeRelaunch(Destination destination,
                                              const std::optional<std::string>& error,
                                              const Completion& completion) {
    if (error) {
        setRelaunchPending(false, destination);
        if (completion) {
            completion(error);
        }
        return;
    }
    if (completion) {
        completion(std::nullopt);
    }
    if (terminate_) {
        terminate_();
    }
}

void ApplicationCoordinator::setPreviewsEnabled(bool enabled) {
    settings_->defaults().set(AppSettings::Key::previewsEnabled, enabled);
    if (!enabled && previewCache_) {
        previewCache_->clear();
    }
}

}  // namespace vorsett
