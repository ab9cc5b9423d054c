#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "integrations/DiscordServerIconSnapshot.h"
#include "integrations/DiscordServerList.h"
#include "inventory/TrackerIntegrations.h"
#include "platform/Runtime.h"

namespace vorsett {

// The pictures of a Discord window's servers, cut out of one screenshot of the window, one
// per server key; and whether they are available, for the settings window. One store serves
// the one Discord window whose servers are split. Confined to the tracker queue, except the
// identifier of the capture in flight, which the capture's continuation test reads from the
// capture service's threads.
class DiscordServerIconStore : public std::enable_shared_from_this<DiscordServerIconStore> {
  public:
    struct Configuration {
        std::shared_ptr<SerialQueue> queue;
        std::function<bool()> hasCapturePermission;
        std::function<std::optional<DiscordServerIconSnapshot>(const WindowModel&,
                                                               const DiscordServerList&)>
            readSnapshot;
        std::function<void(const WindowIdentity&, const Rect&, std::function<bool()>,
                           std::function<void(std::shared_ptr<const Image>)>)>
            capture;
        double captureTimeout = 3.0;
        std::function<double()> currentTime;
    };

    // The reads and the capture default to the real ones, the clock to the runtime's uptime.
    static std::shared_ptr<DiscordServerIconStore> make(Configuration configuration);

    // Asks for the icons of a Discord window's servers; `didUpdate` is called on the queue
    // whenever what the user should see changed.
    void requestIcons(const WindowModel& window, const DiscordServerList& serverList,
                      bool iconsWanted, std::function<void()> didUpdate);
    std::map<uint64_t, std::shared_ptr<const Image>> icons(
        const WindowIdentity& identity, const std::vector<DiscordServerList::Item>& items) const;
    void reset();

    DiscordServerIconAvailability availability() const;
    std::optional<double> lastAttempt() const;
    void clearLastAttempt();
    double now() const { return configuration_.currentTime(); }

  private:
    explicit DiscordServerIconStore(Configuration configuration);

    void cropServerIcons(uint64_t generation, std::shared_ptr<const Image> image,
                         const WindowModel& window, const DiscordServerList& serverList,
                         const DiscordServerIconSnapshot& snapshot);
    void finish(std::map<uint64_t, std::shared_ptr<const Image>> images,
                DiscordServerIconAvailability availability);
    bool isCurrentCapture(uint64_t generation) const;
    void assertOnQueue() const;

    Configuration configuration_;
    std::map<uint64_t, std::shared_ptr<const Image>> images_;
    std::optional<WindowIdentity> hostIdentity_;
    std::vector<uint64_t> actionIdentities_;
    std::optional<double> lastAttempt_;
    uint64_t generation_ = 0;
    mutable std::mutex requestLock_;
    std::optional<uint64_t> requestIdentifier_;
    DiscordServerIconAvailability availability_ = DiscordServerIconAvailability::unavailable;
    std::function<void()> didUpdate_;
};

}  // namespace vorsett
