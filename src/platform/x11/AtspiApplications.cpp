#include "platform/x11/AtspiApplications.h"

#include <atspi/atspi-constants.h>

#include <cassert>

namespace vorsett {

namespace {

using atspiWire::accessibleCall;
using atspiWire::ObjectRef;
using atspiWire::Reply;
using atspiWire::rootPath;
using Call = AtspiBus::Call;

}  // namespace

AtspiApplications::AtspiApplications(std::shared_ptr<AtspiBus> bus, std::function<double()> now)
    : bus_(std::move(bus)), now_(std::move(now)) {}

AtspiApplications::~AtspiApplications() {
    bus_->removeEventSink(sinkToken_);
}

void AtspiApplications::start() {
    std::weak_ptr<AtspiApplications> weak = weak_from_this();
    sinkToken_ = bus_->addEventSink([weak](const AtspiBus::Event& event) {
        if (auto self = weak.lock()) {
            self->handle(event);
        }
    });
}

std::uint64_t AtspiApplications::addResumedHandler(
    std::function<void(const std::string&)> handler) {
    assert(bus_->isOnThread() && "the bus's thread only");
    const std::uint64_t token = nextHandlerToken_++;
    resumedHandlers_.emplace(token, std::move(handler));
    return token;
}

void AtspiApplications::removeResumedHandler(std::uint64_t token) {
    assert(bus_->isOnThread() && "the bus's thread only");
    resumedHandlers_.erase(token);
}

std::uint64_t AtspiApplications::generation(const std::string& busName) const {
    std::lock_guard lock(generationsMutex_);
    auto found = generations_.find(busName);
    return found == generations_.end() ? 0 : found->second;
}

bool AtspiApplications::isCurrent(const std::string& busName, std::uint64_t generation,
                                  double readAt) const {
    return generation == this->generation(busName) && now_() - readAt < factsLifetime;
}

bool AtspiApplications::isKeptUnclaimed(const std::string& busName, std::uint64_t generation,
                                        double keptAt) const {
    return generation == this->generation(busName) && now_() - keptAt < unclaimedLifetime;
}

void AtspiApplications::changed(const std::string& busName) {
    auto found = applications_.find(busName);
    if (found == applications_.end()) {
        return;
    }
    found->second.generation += 1;
    found->second.childReads.forget();
    found->second.factReads.forget();
    found->second.actionReads.forget();
    std::lock_guard lock(generationsMutex_);
    generations_[busName] = found->second.generation;
}

void AtspiApplications::handle(const AtspiBus::Event& event) {
    assert(bus_->isOnThread() && "events arrive on the bus's thread");
    if (event.member == "Gone") {
        changed(event.sender);
        applications_.erase(event.sender);
        resumed(event.sender);
        return;
    }
    auto found = applications_.find(event.sender);
    if (found == applications_.end()) {
        return;  // nothing was read of it, so nothing is stale
    }
    Application& application = found->second;
    const bool wasStalled = stalled(event.sender);
    changed(event.sender);
    // An application that sends events is running again.
    application.owed.heard();
    if (wasStalled && !stalled(event.sender) && application.owed.takeMissed()) {
        resumed(event.sender);
    }
}

bool AtspiApplications::isStalled(const std::string& busName) {
    if (!stalled(busName)) {
        return false;
    }
    // The asker is turned away: what it wanted is to be read again when the
    // application answers again.
    applications_[busName].owed.refused();
    return true;
}

bool AtspiApplications::stalled(const std::string& busName) {
    Application& application = applications_[busName];
    const bool stalled = application.owed.isStalled(now_());
    if (stalled && application.owed.nothingOwed()) {
        probe(busName);
    }
    return stalled;
}

void AtspiApplications::probe(const std::string& busName) {
    Application& application = applications_[busName];
    if (application.probing) {
        return;
    }
    application.probing = true;
    std::weak_ptr<AtspiApplications> weak = weak_from_this();
    ask(busName, {accessibleCall({busName, rootPath}, "GetRole")},
        [weak, busName](std::vector<Reply>) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            auto found = self->applications_.find(busName);
            if (found == self->applications_.end()) {
                return;
            }
            found->second.probing = false;
            // One call stays out while the application does not answer, so
            // that its return is seen when it comes.
            if (found->second.owed.isSilent()) {
                self->probe(busName);
            }
        });
}

void AtspiApplications::ask(const std::string& busName, const std::vector<Call>& calls,
                            std::function<void(std::vector<Reply>)> done) {
    assert(bus_->isOnThread() && "calls are sent from the bus's thread");
    const double sentAt = now_();
    Application& application = applications_[busName];
    application.owed.sent(sentAt, calls.size());
    std::weak_ptr<AtspiApplications> weak = weak_from_this();
    // Each answer counts when it comes: an application working through a
    // long batch is seen answering all along, not only once it is done.
    bus_->callAll(calls, callMilliseconds, std::move(done),
                  [weak, busName, sentAt](const Reply& reply) {
                      if (auto self = weak.lock()) {
                          self->answered(busName, sentAt, reply.timedOut);
                      }
                  });
}

void AtspiApplications::answered(const std::string& busName, double sentAt, bool timedOut) {
    auto found = applications_.find(busName);
    if (found == applications_.end()) {
        return;
    }
    Application& application = found->second;
    const bool wasStalled = stalled(busName);
    application.owed.answered(sentAt, now_(), timedOut);
    // An application that was only slow for a moment, with nobody turned
    // away, lost nobody anything: its return is news only when someone
    // missed an answer. Reading everything of it again on every pause
    // would keep a busy application's own pauses going.
    if (wasStalled && !stalled(busName) && application.owed.takeMissed()) {
        resumed(busName);
    }
}

void AtspiApplications::resumed(const std::string& busName) {
    // Whatever was read of it may have changed while it did not answer.
    changed(busName);
    auto handlers = resumedHandlers_;
    for (const auto& [token, handler] : handlers) {
        handler(busName);
    }
}

void AtspiApplications::menuBar(ProcessIdentifier pid,
                                std::function<void(AXError, std::optional<ObjectRef>)> done) {
    // An application's menu bar is drawn in one of its windows: the first
    // frame that holds one has the application's.
    std::weak_ptr<AtspiApplications> weak = weak_from_this();
    frames(pid, [weak, done](AXError error, std::vector<AtspiFrame> frames) {
        if (error != AXError::success) {
            done(error, std::nullopt);
            return true;
        }
        auto remaining = std::make_shared<std::vector<AtspiFrame>>(std::move(frames));
        auto next = std::make_shared<std::function<void()>>();
        *next = [weak, remaining, next, done] {
            auto self = weak.lock();
            if (!self || remaining->empty()) {
                done(AXError::noValue, std::nullopt);
                *next = nullptr;
                return;
            }
            const ObjectRef frame = remaining->front().ref;
            remaining->erase(remaining->begin());
            AtspiTreeSearch::find(
                *self, frame, {ATSPI_ROLE_MENU_BAR}, AtspiTreeSearch::windowDepth,
                AtspiTreeSearch::windowElements,
                [next, done](AXError error, std::vector<AtspiTreeSearch::Found> found) {
                    if (error != AXError::success || !found.empty()) {
                        done(error, found.empty() ? std::nullopt
                                                  : std::optional<ObjectRef>(found.front().ref));
                        *next = nullptr;
                        return;
                    }
                    auto again = *next;
                    again();
                });
        };
        auto start = *next;
        start();
        return true;
    });
}

}  // namespace vorsett
