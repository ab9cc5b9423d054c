#include "inventory/MRUStore.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <unordered_set>

#include "platform/Confinement.h"
#include "platform/FaultInjection.h"
#include "platform/Log.h"

namespace vorsett {
namespace {

const Logger& storeLog() {
    static const Logger logger("MRUStore");
    return logger;
}

}  // namespace

uint64_t MRUStore::nextTick() {
    VORSETT_ASSERT_LOCK_HELD(lock_);
    // Wrapping would make the newest window look the oldest; at one tick per focus change
    // the clock cannot get there, so reaching it means the state is corrupt.
    if (activationCount_ == std::numeric_limits<uint64_t>::max()) {
        storeLog().fault("Activation clock overflowed");
        std::fprintf(stderr, "vorsett: MRUStore activation clock overflowed\n");
        std::abort();
    }
    return ++activationCount_;
}

size_t MRUStore::insertionPoint(uint64_t tick) const {
    VORSETT_ASSERT_LOCK_HELD(lock_);
    for (size_t i = 0; i < order_.size(); ++i) {
        auto found = windowActivations_.find(order_[i]);
        if (found == windowActivations_.end() || found->second < tick) {
            return i;
        }
    }
    return order_.size();
}

void MRUStore::forgetOrderedRecords() {
    VORSETT_ASSERT_LOCK_HELD(lock_);
    orderedRecords_.reset();
    recordsBeforePromotions_.reset();
    promotedSinceRecords_.clear();
}

void MRUStore::removeFromOrder(const WindowIdentity& identity) {
    VORSETT_ASSERT_LOCK_HELD(lock_);
    forgetOrderedRecords();
    order_.erase(std::remove(order_.begin(), order_.end(), identity), order_.end());
}

void MRUStore::promoteWindow(const WindowIdentity& identity) {
    VORSETT_ASSERT_LOCK_HELD(lock_);
    // A focus change keeps the last list usable as the base of the next.
    if (orderedRecords_) {
        recordsBeforePromotions_ = std::move(orderedRecords_);
        orderedRecords_.reset();
        promotedSinceRecords_.clear();
    }
    if (recordsBeforePromotions_ &&
        std::find(promotedSinceRecords_.begin(), promotedSinceRecords_.end(), identity) ==
            promotedSinceRecords_.end()) {
        promotedSinceRecords_.push_back(identity);
        // Past a handful of promotions, telling them apart costs more than
        // the lookups it spares.
        if (promotedSinceRecords_.size() > promotionsWorthReusing) {
            recordsBeforePromotions_.reset();
            promotedSinceRecords_.clear();
        }
    }
    order_.erase(std::remove(order_.begin(), order_.end(), identity), order_.end());
    order_.insert(order_.begin(), identity);
    windowActivations_[identity] = nextTick();
}

void MRUStore::promoteWindowAndParent(const WindowIdentity& identity) {
    VORSETT_ASSERT_LOCK_HELD(lock_);
    for (const WindowIdentity& promoted : promotedWith(identity)) {
        promoteWindow(promoted);
    }
}

std::vector<WindowIdentity> MRUStore::promotedWith(const WindowIdentity& identity) const {
    VORSETT_ASSERT_LOCK_HELD(lock_);
    std::vector<WindowIdentity> promoted{identity};
    auto record = windowsByIdentity_.find(identity);
    if (record != windowsByIdentity_.end() && record->second->parentIdentity &&
        windowsByIdentity_.contains(*record->second->parentIdentity)) {
        promoted.push_back(*record->second->parentIdentity);
    }
    return promoted;
}

void MRUStore::clearPendingActivation() {
    VORSETT_ASSERT_LOCK_HELD(lock_);
    pendingActivation_.reset();
    pendingFormerPlaces_.clear();
    pendingWasFocused_ = false;
}

std::shared_ptr<const MRUStore::OrderedRecords> MRUStore::orderedWindowRecords() const {
    std::lock_guard guard(lock_);
    if (!orderedRecords_) {
        orderedRecords_ = makeOrderedRecords();
        recordsBeforePromotions_.reset();
        promotedSinceRecords_.clear();
    }
    return orderedRecords_;
}

std::shared_ptr<const MRUStore::OrderedRecords> MRUStore::makeOrderedRecords() const {
    VORSETT_ASSERT_LOCK_HELD(lock_);
    const auto lookUp = [this](const WindowIdentity& identity, OrderedRecords& records) {
        if (auto found = windowsByIdentity_.find(identity); found != windowsByIdentity_.end()) {
            records.emplace_back(generation_, found->second.get());
        }
    };
    auto records = std::make_shared<OrderedRecords>();
    records->reserve(order_.size());
    const auto& promoted = promotedSinceRecords_;
    if (!recordsBeforePromotions_ || promoted.size() > order_.size()) {
        for (const WindowIdentity& identity : order_) {
            lookUp(identity, *records);
        }
        return records;
    }
    // Each promotion moved its window to the front, so the promoted windows
    // lead the order and the rest keep the order of the last list.
    // They are told apart by address, so that no record is read.
    std::vector<const WindowModel*> promotedRecords;
    for (std::size_t i = 0; i < promoted.size(); ++i) {
        lookUp(order_[i], *records);
        if (records->size() > promotedRecords.size()) {
            promotedRecords.push_back(records->back().get());
        }
    }
    for (const auto& record : *recordsBeforePromotions_) {
        if (std::find(promotedRecords.begin(), promotedRecords.end(), record.get()) ==
            promotedRecords.end()) {
            records->push_back(record);
        }
    }
    return records;
}

std::vector<WindowModel> MRUStore::orderedWindows() const {
    const auto records = orderedWindowRecords();
    std::vector<WindowModel> windows;
    windows.reserve(records->size());
    for (const auto& record : *records) {
        windows.push_back(*record);
    }
    return windows;
}

void MRUStore::reconcileWindows(const std::vector<WindowModel>& windows,
                                const std::optional<WindowIdentity>& focused) {
    reconcile(windows, focused, false);
}

void MRUStore::reconcileWindowsInGivenOrder(const std::vector<WindowModel>& windows,
                                            const std::optional<WindowIdentity>& focused) {
    reconcile(windows, focused, true);
}

void MRUStore::reconcile(const std::vector<WindowModel>& windows,
                         const std::optional<WindowIdentity>& focused, bool adoptsGivenOrder) {
    size_t duplicates = 0;
    {
        std::lock_guard guard(lock_);

        forgetOrderedRecords();
        std::unordered_map<WindowIdentity, std::shared_ptr<const WindowModel>> incoming;
        incoming.reserve(windows.size());
        for (const WindowModel& window : windows) {
            if (incoming.contains(window.identity)) {
                ++duplicates;
                continue;
            }
            if (VORSETT_INJECTED_FAULT(titleKeptFromFirstSight)) {
                if (auto known = windowsByIdentity_.find(window.identity);
                    known != windowsByIdentity_.end()) {
                    WindowModel stale = window;
                    stale.title = known->second->title;
                    incoming.emplace(window.identity, std::make_shared<const WindowModel>(stale));
                    continue;
                }
            }
            incoming.emplace(window.identity, std::make_shared<const WindowModel>(window));
        }

        // Checked before this reconcile adds to it, so the memory may pass the limit until
        // the next reconcile.
        if (droppedWindows_.size() > droppedWindowsLimit) {
            droppedWindows_.clear();
        }
        for (size_t i = 0; i < order_.size(); ++i) {
            const WindowIdentity& identity = order_[i];
            if (incoming.contains(identity)) {
                continue;
            }
            std::optional<uint64_t> activation;
            if (auto tick = windowActivations_.find(identity); tick != windowActivations_.end()) {
                activation = tick->second;
            }
            droppedWindows_[identity] = DroppedWindow{static_cast<int64_t>(i), activation};
        }
        std::erase_if(order_, [&](const WindowIdentity& id) { return !incoming.contains(id); });
        std::erase_if(windowActivations_,
                      [&](const auto& entry) { return !incoming.contains(entry.first); });

        std::unordered_set<WindowIdentity> inOrder(order_.begin(), order_.end());
        std::unordered_set<int32_t> previousProcesses;
        for (const auto& [identity, record] : windowsByIdentity_) {
            previousProcesses.insert(identity.processIdentifier);
        }
        std::unordered_set<WindowIdentity> placedAtApplication;

        for (const WindowModel& window : windows) {
            const WindowIdentity& identity = window.identity;
            if (!inOrder.insert(identity).second) {
                continue;
            }
            if (auto focus = unknownFocusActivations_.find(identity);
                focus != unknownFocusActivations_.end()) {
                // Focused before the inventory knew it: it takes the place of that report.
                const uint64_t tick = focus->second;
                unknownFocusActivations_.erase(focus);
                windowActivations_[identity] = tick;
                order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(insertionPoint(tick)),
                              identity);
                continue;
            }
            if (auto dropped = droppedWindows_.find(identity); dropped != droppedWindows_.end()) {
                const DroppedWindow memory = dropped->second;
                droppedWindows_.erase(dropped);
                size_t index;
                if (memory.activation) {
                    windowActivations_[identity] = *memory.activation;
                    index = insertionPoint(*memory.activation);
                } else {
                    index = std::min(static_cast<size_t>(std::max<int64_t>(memory.position, 0)),
                                     order_.size());
                }
                order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(index), identity);
                continue;
            }
            const int32_t pid = identity.processIdentifier;
            auto application = applicationActivations_.find(pid);
            if (!previousProcesses.contains(pid) && application != applicationActivations_.end()) {
                // A newly visible application that was activated: its windows go together,
                // in list order, where its activation falls.
                const uint64_t tick = application->second;
                size_t index = order_.size();
                for (size_t i = 0; i < order_.size(); ++i) {
                    if (placedAtApplication.contains(order_[i])) {
                        continue;
                    }
                    auto found = windowActivations_.find(order_[i]);
                    if (found == windowActivations_.end() || found->second < tick) {
                        index = i;
                        break;
                    }
                }
                order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(index), identity);
                placedAtApplication.insert(identity);
                continue;
            }
            order_.push_back(identity);
        }
        if (adoptsGivenOrder) {
            adoptOrder(windows);
        }

        windowsByIdentity_ = std::move(incoming);
        auto generation = std::make_shared<std::vector<std::shared_ptr<const WindowModel>>>();
        generation->reserve(windowsByIdentity_.size());
        for (const auto& [identity, record] : windowsByIdentity_) {
            generation->push_back(record);
        }
        generation_ = std::move(generation);
        if (pendingActivation_ && !windowsByIdentity_.contains(*pendingActivation_)) {
            clearPendingActivation();
        }
        if (focused && windowsByIdentity_.contains(*focused) && !holdsFocusReportBack(*focused)) {
            pendingWasFocused_ = pendingActivation_.has_value();
            promoteWindowAndParent(*focused);
        }
    }
    for (size_t i = 0; i < duplicates; ++i) {
        storeLog().fault("Duplicate window identity while reconciling MRU store");
    }
}

void MRUStore::adoptOrder(const std::vector<WindowModel>& windows) {
    VORSETT_ASSERT_LOCK_HELD(lock_);
    // Windows focused while the store knew them keep their recency, newest first, ahead of
    // the rest; only the order of the others comes from the list.
    std::unordered_map<WindowIdentity, size_t> listed;
    for (size_t i = 0; i < windows.size(); ++i) {
        listed.emplace(windows[i].identity, i);
    }
    const auto rank = [&](const WindowIdentity& identity) { return listed.find(identity)->second; };
    std::stable_sort(order_.begin(), order_.end(),
                     [&](const WindowIdentity& left, const WindowIdentity& right) {
                         auto leftTick = windowActivations_.find(left);
                         auto rightTick = windowActivations_.find(right);
                         const bool leftFocused = leftTick != windowActivations_.end();
                         const bool rightFocused = rightTick != windowActivations_.end();
                         if (leftFocused != rightFocused) {
                             return leftFocused;
                         }
                         if (leftFocused) {
                             return leftTick->second > rightTick->second;
                         }
                         return rank(left) < rank(right);
                     });
}

void MRUStore::noteFocusedWindow(const WindowIdentity& identity) {
    std::lock_guard guard(lock_);
    if (windowsByIdentity_.contains(identity)) {
        // While an activation is pending, focus reports of other windows are the system
        // catching up with earlier focus changes, or passing through a window on the way,
        // and must not reorder the list.
        if (holdsFocusReportBack(identity)) {
            return;
        }
        if (VORSETT_INJECTED_FAULT(recencyIgnoresFocus)) {
            return;
        }
        pendingWasFocused_ = pendingActivation_.has_value();
        promoteWindowAndParent(identity);
        return;
    }
    if (unknownFocusActivations_.size() >= unknownFocusActivationsLimit) {
        unknownFocusActivations_.clear();
    }
    unknownFocusActivations_[identity] = nextTick();
}

void MRUStore::beginWindowActivation(const WindowIdentity& identity) {
    std::lock_guard guard(lock_);
    clearPendingActivation();
    if (!windowsByIdentity_.contains(identity)) {
        // The newest request cannot mark its own window, but it still
        // supersedes the older one: keeping that one's mark would hold the
        // order still until its window leaves, since its completion is
        // superseded and this request's completion clears only its own mark.
        return;
    }
    pendingActivation_ = identity;
    // Each place is taken just before its own move, so that putting them
    // back in the opposite order restores the order exactly.
    for (const WindowIdentity& promoted : promotedWith(identity)) {
        const auto position = std::find(order_.begin(), order_.end(), promoted);
        FormerPlace place{promoted, static_cast<size_t>(position - order_.begin()), std::nullopt};
        if (auto tick = windowActivations_.find(promoted); tick != windowActivations_.end()) {
            place.activation = tick->second;
        }
        pendingFormerPlaces_.push_back(place);
        promoteWindow(promoted);
    }
}

void MRUStore::endWindowActivation(const WindowIdentity& identity) {
    std::lock_guard guard(lock_);
    if (pendingActivation_ == identity) {
        clearPendingActivation();
    }
}

void MRUStore::abandonWindowActivation(const WindowIdentity& identity) {
    std::lock_guard guard(lock_);
    if (pendingActivation_ != identity) {
        return;
    }
    if (!pendingWasFocused_) {
        // The last promoted goes back first, so each finds the order as it
        // was when it moved.
        for (auto place = pendingFormerPlaces_.rbegin(); place != pendingFormerPlaces_.rend();
             ++place) {
            if (!windowsByIdentity_.contains(place->identity)) {
                continue;
            }
            removeFromOrder(place->identity);
            if (place->activation) {
                windowActivations_[place->identity] = *place->activation;
            } else {
                windowActivations_.erase(place->identity);
            }
            const size_t index = std::min(place->position, order_.size());
            order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(index), place->identity);
        }
    }
    clearPendingActivation();
}

bool MRUStore::holdsFocusReportBack(const WindowIdentity& identity) const {
    VORSETT_ASSERT_LOCK_HELD(lock_);
    return pendingActivation_ && *pendingActivation_ != identity;
}

void MRUStore::noteApplicationActivated(int32_t processIdentifier) {
    std::lock_guard guard(lock_);
    applicationActivations_[processIdentifier] = nextTick();
}

void MRUStore::forgetApplication(int32_t processIdentifier) {
    std::lock_guard guard(lock_);
    applicationActivations_.erase(processIdentifier);
}

void MRUStore::removeWindow(const WindowIdentity& identity) {
    std::lock_guard guard(lock_);
    droppedWindows_.erase(identity);
    unknownFocusActivations_.erase(identity);
    removeFromOrder(identity);
    windowsByIdentity_.erase(identity);
    windowActivations_.erase(identity);
    if (pendingActivation_ == identity) {
        clearPendingActivation();
    }
}

std::vector<ApplicationRecency> MRUStore::applicationRecencyList() const {
    std::lock_guard guard(lock_);
    // Every activation takes its own tick, so sorting by tick alone is a total order.
    std::vector<std::pair<uint64_t, int32_t>> applications;
    applications.reserve(applicationActivations_.size());
    for (const auto& [pid, tick] : applicationActivations_) {
        applications.emplace_back(tick, pid);
    }
    std::sort(applications.begin(), applications.end(), std::greater<>());

    std::vector<ApplicationRecency> list;
    list.reserve(applications.size());
    for (const auto& [tick, pid] : applications) {
        const size_t index = insertionPoint(tick);
        std::optional<WindowIdentity> nextOlder;
        if (index < order_.size()) {
            nextOlder = order_[index];
        }
        list.push_back(ApplicationRecency{pid, nextOlder});
    }
    return list;
}

}  // namespace vorsett
