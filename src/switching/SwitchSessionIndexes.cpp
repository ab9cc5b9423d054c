#include "switching/SwitchSessionIndexes.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <string_view>
#include <tuple>
#include <utility>

namespace vorsett {
namespace {

bool isNestedTab(const WindowModel& window) {
    return window.destinationKind == WindowDestinationKind::nestedTab;
}

// Appends the records at the given places, which lie out of order: each is
// asked for a few places ahead.
void appendRecordsAt(std::vector<WindowRecord>& into, const std::vector<WindowRecord>& all,
                     std::span<const std::uint32_t> positions) {
    into.reserve(into.size() + positions.size());
    for (std::size_t k = 0; k < positions.size(); ++k) {
        if (k + prefetchDistance < positions.size()) {
            __builtin_prefetch(&all[positions[k + prefetchDistance]]);
        }
        into.push_back(all[positions[k]]);
    }
}

}  // namespace

WindowIdentity containerIdentityOf(const WindowModel& window) {
    if (window.containerIdentity) {
        return *window.containerIdentity;
    }
    return window.parentIdentity ? *window.parentIdentity : window.identity;
}

std::string applicationKeyOf(const WindowModel& window) {
    if (window.applicationBundleIdentifier) {
        return *window.applicationBundleIdentifier;
    }
    return "pid:" + std::to_string(window.identity.processIdentifier);
}

std::string profileKeyOf(const WindowModel& window) {
    if (!window.profile) {
        return {};
    }
    return window.profile->isPrivate ? std::string("\0private", 8) : window.profile->name;
}

std::uint8_t WindowFacts::flagsOf(const WindowModel& window) {
    const WindowIdentity container = containerIdentityOf(window);
    return (isNestedTab(window) ? nestedTab : 0) |
           (window.applicationBundleIdentifier ? hasBundleIdentifier : 0) |
           (window.parentIdentity ? hasParent : 0) |
           (window.countsAsSeparateWindow ? countsAsSeparateWindow : 0) |
           (window.state.isMinimizedOrHidden() ? minimizedOrHidden : 0) |
           (window.collapsedWindowCount >= 2 ? standsForGroup : 0) |
           (window.parentIdentity && *window.parentIdentity == container ? parentIsContainer : 0) |
           (container == window.identity ? ownContainer : 0);
}

std::size_t RootGroupKey::hashValue() const {
    std::size_t seed = std::hash<std::string>()(bundleIdentifier);
    combineHash(seed, profileKey ? 1 : 0);
    if (profileKey) {
        combineHash(seed, std::hash<std::string>()(*profileKey));
    }
    return seed;
}

// Physical containers ---------------------------------------------------------------------

PhysicalContainer::PhysicalContainer(const WindowIdentity& identity,
                                     const std::string& applicationKey,
                                     std::span<const WindowRecord> roots,
                                     std::span<const WindowRecord> explicitTabs,
                                     std::span<const WindowRecord> rootsByChildOrder,
                                     bool anyRootCountsAsSeparateWindow)
    : identity_(&identity),
      applicationKey_(&applicationKey),
      roots_(roots.data()),
      explicitTabs_(explicitTabs.data()),
      rootCount_(static_cast<std::uint32_t>(roots.size())),
      explicitTabCount_(static_cast<std::uint32_t>(explicitTabs.size())),
      hasRootsByChildOrder_(!rootsByChildOrder.empty()),
      anyRootCountsAsSeparateWindow_(anyRootCountsAsSeparateWindow) {
    assert(rootsByChildOrder.size() == (rootsAreTabs() ? roots.size() : 0) &&
           "the roots by child order are given exactly when they are the tabs");
    assert((rootsByChildOrder.empty() || rootsByChildOrder.data() == roots.data() + roots.size()) &&
           "the roots by child order follow the roots");
}

std::span<const WindowRecord> PhysicalContainer::tabs() const {
    if (explicitTabCount_ != 0) {
        return explicitTabs();
    }
    return hasRootsByChildOrder_ ? std::span(roots_ + rootCount_, rootCount_) : roots();
}

bool PhysicalContainer::holdsTabs() const {
    return explicitTabCount_ != 0 || rootsAreTabs();
}

bool PhysicalContainer::listsAsTab(const WindowModel& window) const {
    // Identities are unique in a session, so membership follows from what
    // the lists are made of: every nested tab of this container identity, or
    // the application's root windows of it.
    if (explicitTabCount_ != 0) {
        return isNestedTab(window);
    }
    if (isNestedTab(window)) {
        return false;
    }
    return window.applicationBundleIdentifier
               ? *window.applicationBundleIdentifier == *applicationKey_
               : applicationKeyOf(window) == *applicationKey_;
}

const WindowModel* PhysicalContainer::firstWindow() const {
    if (rootCount_ != 0) {
        return roots_->get();
    }
    return explicitTabCount_ == 0 ? nullptr : explicitTabs_->get();
}

ApplicationWindowCounts applicationWindowCounts(
    const std::vector<const PhysicalContainer*>& containers) {
    ApplicationWindowCounts counts;
    for (const auto* container : containers) {
        const bool separate = container->anyRootCountsAsSeparateWindow();
        const int roots = static_cast<int>(container->roots().size());
        counts.windowCount += separate ? roots : 1;
        if (!container->explicitTabs().empty()) {
            counts.tabCount += static_cast<int>(container->explicitTabs().size());
        } else if (container->rootsAreTabs()) {
            counts.tabCount += roots;
        }
    }
    return counts;
}

// Building ---------------------------------------------------------------------------------

std::shared_ptr<const SwitchSessionIndexes> SwitchSessionIndexes::build(
    WindowList list, SessionGrouping grouping, const TabPresentationProvider& provider) {
    std::shared_ptr<SwitchSessionIndexes> indexes(new SwitchSessionIndexes());
    indexes->list_ = std::move(list);
    indexes->grouping_ = std::move(grouping);
    indexes->numberWindows();
    indexes->askTabPresentation(provider);
    indexes->indexWindows();
    indexes->buildContainers();
    indexes->collapseRootWindows();
    indexes->countWindows();
    return indexes;
}

void SwitchSessionIndexes::numberWindows() {
    const auto& all = list_.allWindows;
    const auto& detail = list_.detailTargetOrder;
    const auto& recency = list_.containerRecencyOrder;

    // The tables that came with the lists are taken over; the list keeps
    // none, so that a copy of it handed to a later build is worked out anew.
    const bool factsGiven = list_.facts.size() == all.size() &&
                            list_.detailPositions.size() == detail.size() &&
                            list_.containerRecencyPositions.size() == recency.size();
    if (list_.detailPositions.size() == detail.size()) {
        detailPositions_ = std::move(list_.detailPositions);
    } else {
        detailPositions_ = IdentityPositions(detail.size());
        for (std::size_t i = 0; i < detail.size(); ++i) {
            detailPositions_.tryEmplace(detail[i], static_cast<std::uint32_t>(i));
        }
    }
    list_.detailPositions = IdentityPositions();
    if (list_.containerRecencyPositions.size() == recency.size()) {
        containerNumbers_ = std::move(list_.containerRecencyPositions);
    } else {
        containerNumbers_ = IdentityPositions(recency.size());
        for (std::size_t i = 0; i < recency.size(); ++i) {
            containerNumbers_.tryEmplace(recency[i], static_cast<std::uint32_t>(i));
        }
    }
    list_.containerRecencyPositions = IdentityPositions();
    recencyContainerCount_ = static_cast<std::uint32_t>(recency.size());
    containerCount_ = recencyContainerCount_;

    positionByDetail_.assign(detail.size(), none);
    containerOfWindow_.resize(all.size());
    applicationOfWindow_.resize(all.size());
    flagsOfWindow_.resize(all.size());
    detailOfWindow_.resize(all.size());
    parentOfWindow_.assign(all.size(), none);
    childOrderOfWindow_.resize(all.size());
    if (factsGiven) {
        // Applications are numbered here in order of first appearance,
        // whatever numbers the facts came with.
        std::vector<std::uint32_t> renumbered;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const WindowFacts& facts = list_.facts[i];
            assert(facts.detail < detail.size() && facts.container < recency.size());
            positionByDetail_[facts.detail] = static_cast<std::uint32_t>(i);
            containerOfWindow_[i] = facts.container;
            if (facts.application >= renumbered.size()) {
                renumbered.resize(facts.application + 1, none);
            }
            std::uint32_t& application = renumbered[facts.application];
            if (application == none) {
                application = static_cast<std::uint32_t>(applicationWindows_.size());
                applicationWindows_.push_back(all[i].get());
            }
            applicationOfWindow_[i] = application;
            flagsOfWindow_[i] = facts.flags;
            detailOfWindow_[i] = facts.detail;
            childOrderOfWindow_[i] = facts.childOrder;
            if (facts.has(WindowFacts::parentIsContainer)) {
                parentOfWindow_[i] = facts.container;
            } else if (facts.has(WindowFacts::hasParent)) {
                // Rare: a parent that is not the container is read off the
                // record.
                parentOfWindow_[i] = numberIdentity(*all[i]->parentIdentity);
            }
        }
        list_.facts = {};
        return;
    }
    list_.facts = {};
    // Applications are keyed by the records' bundle identifiers, viewed
    // rather than copied, since the records outlive the build; windows
    // without one are keyed by process.
    std::unordered_map<std::string_view, std::uint32_t> byBundle;
    std::unordered_map<std::int32_t, std::uint32_t> byProcess;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const WindowModel& window = *all[i];
        const auto position = static_cast<std::uint32_t>(i);
        detailOfWindow_[i] = none;
        if (auto found = detailPositions_.find(window.identity)) {
            positionByDetail_[*found] = position;
            detailOfWindow_[i] = *found;
        } else {
            otherPositions_.tryEmplace(window.identity, position);
        }
        // Containers not in the recency order are numbered after it.
        const std::uint32_t number = numberIdentity(containerIdentityOf(window));
        containerOfWindow_[i] = number;
        childOrderOfWindow_[i] = window.childOrder.value_or(INT64_MAX);
        if (window.parentIdentity) {
            parentOfWindow_[i] = *window.parentIdentity == containerIdentityOf(window)
                                     ? number
                                     : numberIdentity(*window.parentIdentity);
        }

        const auto next = static_cast<std::uint32_t>(applicationWindows_.size());
        std::uint32_t application = next;
        if (window.applicationBundleIdentifier) {
            application =
                byBundle.try_emplace(*window.applicationBundleIdentifier, next).first->second;
        } else {
            application =
                byProcess.try_emplace(window.identity.processIdentifier, next).first->second;
        }
        if (application == next) {
            applicationWindows_.push_back(&window);
        }
        applicationOfWindow_[i] = application;
        flagsOfWindow_[i] = WindowFacts::flagsOf(window);
    }
}

std::uint32_t SwitchSessionIndexes::numberIdentity(const WindowIdentity& identity) {
    const auto [number, added] = containerNumbers_.tryEmplace(identity, containerCount_);
    if (added) {
        ++containerCount_;
        laterNumberedIdentities_.push_back(identity);
    }
    return number;
}

const WindowIdentity& SwitchSessionIndexes::numberedIdentity(std::uint32_t number) const {
    return number < recencyContainerCount_
               ? list_.containerRecencyOrder[number]
               : laterNumberedIdentities_[number - recencyContainerCount_];
}

void SwitchSessionIndexes::sortByChildOrder(std::span<std::uint32_t> positions) const {
    std::stable_sort(positions.begin(), positions.end(), [&](std::uint32_t a, std::uint32_t b) {
        return childOrderOfWindow_[a] < childOrderOfWindow_[b];
    });
}

void SwitchSessionIndexes::askTabPresentation(const TabPresentationProvider& provider) {
    // The provider may be slow (it reads settings and folds case), so it is
    // asked once per application rather than once per window.
    separateTabsByApplication_.assign(applicationWindows_.size(), false);
    for (std::size_t application = 0; application < applicationWindows_.size(); ++application) {
        const auto& bundle = applicationWindows_[application]->applicationBundleIdentifier;
        if (!bundle || grouping_.collapsedBundleIdentifiers.contains(*bundle)) {
            continue;
        }
        const auto presentation = provider
                                      ? provider(*bundle)
                                      : AppSettings::defaultEligibleWindowTabPresentation(*bundle);
        if (presentation == EligibleWindowTabPresentation::separate) {
            separateTabsByApplication_[application] = true;
            separateTabApplications_.insert(*bundle);
        }
    }
}

void SwitchSessionIndexes::indexWindows() {
    const auto& all = list_.allWindows;
    firstPositionOfContainer_.assign(containerCount_, none);
    nestedTabOffsets_.assign(containerCount_ + 1, 0);
    childOffsets_.assign(containerCount_ + 1, 0);
    rootWindows_.reserve(static_cast<std::size_t>(
        std::count_if(flagsOfWindow_.begin(), flagsOfWindow_.end(),
                      [](std::uint8_t flags) { return (flags & WindowFacts::nestedTab) == 0; })));
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::uint8_t flags = flagsOfWindow_[i];
        std::uint32_t& first = firstPositionOfContainer_[containerOfWindow_[i]];
        if (first == none) {
            first = static_cast<std::uint32_t>(i);
        }
        const bool nested = (flags & WindowFacts::nestedTab) != 0;
        if (!nested) {
            rootWindows_.push_back(all[i]);
        }
        // A window can be both a child of its parent and a tab of its
        // container.
        if (parentOfWindow_[i] != none) {
            ++childOffsets_[parentOfWindow_[i] + 1];
        }
        if (nested) {
            ++nestedTabOffsets_[containerOfWindow_[i] + 1];
        }
    }
    // The nested tabs and the children are each laid out by number in one
    // array, a count and a second pass over the windows instead of a list
    // per container or parent. Each run is sorted by child order through
    // the orders read with the facts, not through the records, which at
    // this size would each be a miss.
    const auto layOut = [&](std::vector<std::uint32_t>& offsets, std::vector<WindowRecord>& into,
                            auto numberOf) {
        for (std::size_t number = 0; number < containerCount_; ++number) {
            offsets[number + 1] += offsets[number];
        }
        std::vector<std::uint32_t> positions(offsets.back());
        std::vector<std::uint32_t> next(offsets.begin(), offsets.end() - 1);
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (const std::uint32_t number = numberOf(i); number != none) {
                positions[next[number]++] = static_cast<std::uint32_t>(i);
            }
        }
        for (std::size_t number = 0; number < containerCount_; ++number) {
            if (offsets[number + 1] - offsets[number] > 1) {
                sortByChildOrder(std::span(positions).subspan(
                    offsets[number], offsets[number + 1] - offsets[number]));
            }
        }
        appendRecordsAt(into, all, positions);
    };
    layOut(nestedTabOffsets_, nestedTabs_, [&](std::size_t i) {
        return (flagsOfWindow_[i] & WindowFacts::nestedTab) != 0 ? containerOfWindow_[i] : none;
    });
    layOut(childOffsets_, children_, [&](std::size_t i) { return parentOfWindow_[i]; });
}

void SwitchSessionIndexes::buildContainers() {
    // One pass over the root windows groups them by application and, within
    // it, by container identity, both in order of first appearance. The
    // roots are only counted here; they are laid out in one array once the
    // containers' order is known, rather than gathered in a list each.

    // A container being gathered: one per container, so kept small. Its
    // identity is its number's.
    struct Pending {
        std::uint32_t application = 0;
        std::uint32_t number = 0;
        std::uint32_t rootCount = 0;
        bool anyRootCountsAsSeparateWindow = false;
        // Where its roots start in `containerWindows_`, and where the next
        // one goes while they are laid out.
        std::uint32_t offset = 0;
        std::uint32_t filled = 0;
    };
    // One of an application's containers: its number beside its pending
    // container, so that the containers are ordered by number without
    // reading the pending ones, which lie far apart.
    struct Member {
        std::uint32_t number = 0;
        std::uint32_t pending = 0;
    };
    struct Application {
        std::string key;
        std::vector<Member> members;
    };
    const auto& all = list_.allWindows;
    std::vector<Application> applications;
    std::vector<std::uint32_t> applicationSlots(applicationWindows_.size(), none);
    keyOfApplication_.assign(applicationWindows_.size(), nullptr);
    std::vector<Pending> pendings;
    // One per container number, but for identities shared between
    // applications.
    pendings.reserve(containerCount_);
    std::vector<std::uint32_t> firstPending(containerCount_, none);
    // The pending container of each root window, by position.
    std::vector<std::uint32_t> pendingOfWindow(all.size(), none);
    // A container identity shared by windows of two applications gives a
    // container in each; such identities are looked up per application.
    std::unordered_map<std::size_t, IdentityPositions> sharedIdentities;
    for (std::size_t position = 0; position < all.size(); ++position) {
        const std::uint8_t flags = flagsOfWindow_[position];
        if ((flags & WindowFacts::nestedTab) != 0) {
            continue;
        }
        std::uint32_t& slot = applicationSlots[applicationOfWindow_[position]];
        if (slot == none) {
            slot = static_cast<std::uint32_t>(applications.size());
            applications.push_back(Application{applicationKeyOf(*all[position]), {}});
        }
        const std::uint32_t application = slot;
        const std::uint32_t number = containerOfWindow_[position];
        std::uint32_t index = firstPending[number];
        bool added = false;
        if (index == none) {
            index = static_cast<std::uint32_t>(pendings.size());
            firstPending[number] = index;
            added = true;
        } else if (pendings[index].application != application) {
            // The identity is read off the numbering, which is at hand,
            // rather than off the record, which at this size is a miss.
            std::tie(index, added) = sharedIdentities[application].tryEmplace(
                numberedIdentity(number), static_cast<std::uint32_t>(pendings.size()));
        }
        if (added) {
            pendings.push_back(Pending{application, number});
            applications[application].members.push_back(Member{number, index});
        }
        pendingOfWindow[position] = index;
        pendings[index].rootCount += 1;
        pendings[index].anyRootCountsAsSeparateWindow |=
            (flags & WindowFacts::countsAsSeparateWindow) != 0;
    }

    // Containers missing from the recency order go last, keeping their order.
    const auto recencyOf = [&](const Member& member) -> std::size_t {
        return member.number < recencyContainerCount_ ? member.number : SIZE_MAX;
    };
    containerSlotByNumber_.assign(containerCount_, none);
    // The containers are walked application by application, which takes
    // the pending containers and the tables by number out of order: each is
    // asked for a few containers ahead.
    const auto prefetchMember = [&](const std::vector<Member>& members, std::size_t k) {
        if (k + prefetchDistance < members.size()) {
            const Member& later = members[k + prefetchDistance];
            __builtin_prefetch(&pendings[later.pending]);
            __builtin_prefetch(&nestedTabOffsets_[later.number]);
            __builtin_prefetch(&containerSlotByNumber_[later.number]);
        }
    };
    // Whether a container's tabs are its roots by child order.
    const auto rootsAreTabs = [&](const Pending& pending) {
        return nestedTabOffsets_[pending.number] == nestedTabOffsets_[pending.number + 1] &&
               !pending.anyRootCountsAsSeparateWindow && pending.rootCount >= 2;
    };
    std::uint32_t laidOut = 0;
    for (auto& application : applications) {
        // Usually in order already: containers are numbered as the windows
        // come, and only hidden windows listed last move some.
        auto& members = application.members;
        const auto byRecency = [&](const Member& a, const Member& b) {
            return recencyOf(a) < recencyOf(b);
        };
        if (!std::is_sorted(members.begin(), members.end(), byRecency)) {
            std::stable_sort(members.begin(), members.end(), byRecency);
        }
        for (std::size_t k = 0; k < members.size(); ++k) {
            prefetchMember(members, k);
            Pending& pending = pendings[members[k].pending];
            pending.offset = laidOut;
            laidOut += pending.rootCount * (rootsAreTabs(pending) ? 2 : 1);
        }
    }
    // Positions first: the roots that are tabs are sorted by child order
    // through them.
    std::vector<std::uint32_t> laidOutPositions(laidOut);
    for (std::size_t position = 0; position < all.size(); ++position) {
        if (const std::uint32_t index = pendingOfWindow[position]; index != none) {
            Pending& pending = pendings[index];
            laidOutPositions[pending.offset + pending.filled++] =
                static_cast<std::uint32_t>(position);
        }
    }
    for (const Pending& pending : pendings) {
        if (rootsAreTabs(pending)) {
            const auto roots = laidOutPositions.begin() + pending.offset;
            std::copy(roots, roots + pending.rootCount, roots + pending.rootCount);
            sortByChildOrder(std::span(laidOutPositions)
                                 .subspan(pending.offset + pending.rootCount, pending.rootCount));
        }
    }
    appendRecordsAt(containerWindows_, all, laidOutPositions);
    containerWindowPositions_ = std::move(laidOutPositions);

    containers_.reserve(pendings.size());
    // The containers view their application's key: the keys are all in place
    // before the first container.
    applicationKeys_.reserve(applications.size());
    for (auto& application : applications) {
        applicationKeys_.push_back(std::move(application.key));
    }
    for (std::size_t number = 0; number < applicationSlots.size(); ++number) {
        if (applicationSlots[number] != none) {
            keyOfApplication_[number] = &applicationKeys_[applicationSlots[number]];
        }
    }
    containerHoldsTabs_.assign(containerCount_, false);
    childCountByNumber_.assign(containerCount_, 0);
    const std::span<const WindowRecord> windows(containerWindows_);
    const std::span<const WindowRecord> nestedTabs(nestedTabs_);
    for (std::size_t slot = 0; slot < applications.size(); ++slot) {
        const Application& application = applications[slot];
        const std::string& key = applicationKeys_[slot];
        const auto& members = application.members;
        const Run run{containers_.size(), containers_.size() + members.size()};
        for (std::size_t k = 0; k < members.size(); ++k) {
            prefetchMember(members, k);
            const Pending& pending = pendings[members[k].pending];
            const auto roots = windows.subspan(pending.offset, pending.rootCount);
            const std::span<const WindowRecord> byChildOrder =
                rootsAreTabs(pending)
                    ? windows.subspan(pending.offset + pending.rootCount, pending.rootCount)
                    : std::span<const WindowRecord>();
            // A tab list is viewed by each container of its identity, when
            // an identity is shared between applications.
            const std::uint32_t tabsBegin = nestedTabOffsets_[pending.number];
            const auto tabs =
                nestedTabs.subspan(tabsBegin, nestedTabOffsets_[pending.number + 1] - tabsBegin);
            std::uint32_t& slot = containerSlotByNumber_[pending.number];
            containers_.emplace_back(numberedIdentity(pending.number), key, roots, tabs,
                                     byChildOrder, pending.anyRootCountsAsSeparateWindow);
            if (slot == none) {
                slot = static_cast<std::uint32_t>(containers_.size() - 1);
                const PhysicalContainer& first = containers_.back();
                containerHoldsTabs_[pending.number] = first.holdsTabs();
                if (first.holdsTabs()) {
                    // Parents' children replace this count once counted.
                    childCountByNumber_[pending.number] = static_cast<std::uint32_t>(
                        !first.explicitTabs().empty() ? first.explicitTabs().size()
                                                      : first.roots().size());
                }
            }
        }
        containersByApplication_.emplace(key, run);
    }
}

std::optional<SwitchSessionIndexes::RootRow> SwitchSessionIndexes::rootLevelWindow(
    std::size_t position, std::vector<bool>& seenContainers) const {
    const WindowRecord& window = list_.allWindows[position];
    const std::uint8_t flags = flagsOfWindow_[position];
    const auto itself = static_cast<std::uint32_t>(position);
    if ((flags & WindowFacts::hasBundleIdentifier) != 0) {
        const std::uint32_t number = containerOfWindow_[position];
        if (containerHoldsTabs_[number]) {
            const PhysicalContainer* found = containerNumbered(number);
            if (const std::uint32_t application = applicationOfWindow_[position];
                separateTabsByApplication_[application]) {
                // Every tab is a row of its own; the window that hosts
                // explicit tabs is not listed. Whether the window is one of
                // the container's tabs is told without reading its record
                // when it is of the container's own application.
                const bool nested = (flags & WindowFacts::nestedTab) != 0;
                const bool sameApplication =
                    &found->applicationKey() == keyOfApplication_[application];
                const bool listed =
                    !found->explicitTabs().empty()
                        ? nested
                        : !nested && (sameApplication || found->listsAsTab(*window));
                return listed ? std::optional(RootRow{window, itself}) : std::nullopt;
            }
            // The physical window is listed once, at the place of the first
            // of its windows and tabs.
            if (seenContainers[number] || found->roots().empty()) {
                return std::nullopt;
            }
            seenContainers[number] = true;
            // Which root is the container itself is told by the roots'
            // facts, without reading their records or identities.
            const auto roots = found->roots();
            const std::size_t offset = roots.data() - containerWindows_.data();
            for (std::size_t i = 0; i < roots.size(); ++i) {
                const std::uint32_t rootPosition = containerWindowPositions_[offset + i];
                if (windowHas(rootPosition, WindowFacts::ownContainer)) {
                    return RootRow{roots[i], rootPosition};
                }
            }
            if (auto host = roots.front()->hostWindowModel()) {
                return RootRow{std::make_shared<const WindowModel>(std::move(*host))};
            }
            return RootRow{roots.front(), containerWindowPositions_[offset]};
        }
    }
    if ((flags & WindowFacts::nestedTab) != 0) {
        return std::nullopt;
    }
    return RootRow{window, itself};
}

void SwitchSessionIndexes::collapseRootWindows() {
    std::vector<WindowRecord> level;
    std::vector<std::uint32_t> levelPositions;
    level.reserve(rootWindows_.size());
    levelPositions.reserve(rootWindows_.size());
    std::vector<bool> seen(containerCount_, false);
    const std::size_t count = list_.allWindows.size();
    for (std::size_t position = 0; position < count; ++position) {
        // The containers that hold tabs are far from the window in memory:
        // each is asked for a few windows ahead.
        if (const std::size_t next = position + prefetchDistance;
            next < count && containerHoldsTabs_[containerOfWindow_[next]]) {
            __builtin_prefetch(containerNumbered(containerOfWindow_[next]));
        }
        if (auto row = rootLevelWindow(position, seen)) {
            level.push_back(std::move(row->record));
            levelPositions.push_back(row->position);
        }
    }
    if (grouping_.collapsedBundleIdentifiers.empty()) {
        // Nothing is collapsed: the rows are the root-level windows.
        collapsedWindows_ = std::move(level);
        collapsedPositions_ = std::move(levelPositions);
        return;
    }

    struct Group {
        std::size_t size = 0;
        std::uint8_t state = 0xFF;
    };
    std::unordered_map<RootGroupKey, Group> groups;
    std::vector<std::optional<RootGroupKey>> keys;
    keys.reserve(level.size());
    for (const auto& window : level) {
        keys.push_back(collapsedGroupKey(*window));
        if (keys.back()) {
            Group& group = groups[*keys.back()];
            group.size += 1;
            // The group is minimized or hidden only when all its windows are.
            group.state &= window->state.rawValue;
        }
    }
    for (std::size_t i = 0; i < level.size(); ++i) {
        const WindowRecord& window = level[i];
        const auto& key = keys[i];
        if (!key) {
            collapsedWindows_.push_back(window);
            collapsedPositions_.push_back(levelPositions[i]);
            continue;
        }
        if (!rootIdentitiesByGroupKey_.try_emplace(*key, window->identity).second) {
            continue;  // the group's row is already placed
        }
        const Group& group = groups.at(*key);
        if (group.size < 2) {
            collapsedWindows_.push_back(window);
            collapsedPositions_.push_back(levelPositions[i]);
            continue;
        }
        std::optional<std::string> title;
        if (key->profileKey) {
            title = key->profileKey->empty() || !window->profile
                        ? window->applicationName
                        : window->applicationName + " \u00B7 " + window->profile->name;
        }
        collapsedWindows_.push_back(std::make_shared<const WindowModel>(
            window->makeCollapsedWindowModel(static_cast<std::int64_t>(group.size),
                                             std::move(title), WindowState(group.state))));
        collapsedPositions_.push_back(unknownPosition);
    }
}

void SwitchSessionIndexes::countWindows() {
    // Each application with a bundle identifier once; windows without one
    // get no counts. The native tabs are listed once all are counted, so
    // that their table is sized once instead of growing, and rehashing,
    // application by application; their identities are read through their
    // places, which lie far apart, each asked for a few tabs ahead.
    std::vector<std::uint32_t> nativeTabPositions;
    for (const WindowModel* window : applicationWindows_) {
        if (!window->applicationBundleIdentifier) {
            continue;
        }
        const std::string& bundle = *window->applicationBundleIdentifier;
        const auto containers = containersOf(bundle);
        applicationCounts_.emplace(bundle, applicationWindowCounts(containers));
        for (const auto* container : containers) {
            if (container->rootsAreTabs()) {
                const auto roots = container->roots();
                const auto places =
                    containerWindowPositions_.begin() + (roots.data() - containerWindows_.data());
                nativeTabPositions.insert(nativeTabPositions.end(), places, places + roots.size());
            }
        }
    }
    nativeTabIdentities_.reserve(nativeTabPositions.size());
    for (std::size_t k = 0; k < nativeTabPositions.size(); ++k) {
        if (k + prefetchDistance < nativeTabPositions.size()) {
            prefetchIdentityAt(nativeTabPositions[k + prefetchDistance]);
        }
        nativeTabIdentities_.insert(identityAt(nativeTabPositions[k]));
    }
    // The rows that stand for a group: those made for one, and windows given
    // as groups, which their facts tell without reading the record.
    for (std::size_t i = 0; i < collapsedWindows_.size(); ++i) {
        if (const std::uint32_t position = collapsedPositions_[i];
            position != unknownPosition && !windowHas(position, WindowFacts::standsForGroup)) {
            continue;
        }
        const WindowRecord& row = collapsedWindows_[i];
        if (row->collapsedWindowCount <= 1 || !row->applicationBundleIdentifier ||
            !grouping_.collapsedBundleIdentifiers.contains(*row->applicationBundleIdentifier)) {
            continue;
        }
        const std::string& bundle = *row->applicationBundleIdentifier;
        const SwitchScope groupScope = grouping_.profileSplitBundleIdentifiers.contains(bundle)
                                           ? SwitchScope::profile(bundle, profileKeyOf(*row))
                                           : SwitchScope::application(bundle);
        groupedCounts_[SwitchTargetIdentity::forWindow(row->identity)] = applicationWindowCounts(
            containersIn(groupScope).value_or(std::vector<const PhysicalContainer*>()));
    }

    // What a window row has behind it: a parent's children count before
    // its container's tabs.
    for (std::uint32_t number = 0; number < containerCount_; ++number) {
        if (const std::uint32_t count = childOffsets_[number + 1] - childOffsets_[number];
            count > 0) {
            childCountByNumber_[number] = count;
        }
        identitiesWithRowsBehind_ += childCountByNumber_[number] != 0 ? 1 : 0;
    }
}

}  // namespace vorsett
