#include "switching/SwitchSessionIndexes.h"

#include <algorithm>
#include <utility>

#include "platform/Confinement.h"

// What the session asks of its indexes once they are built: windows,
// containers and groups by identity, recency and ordinals.
namespace vorsett {

const WindowRecord* SwitchSessionIndexes::window(const WindowIdentity& identity) const {
    const auto position = recencyPosition(identity);
    return position ? &list_.allWindows[static_cast<std::size_t>(*position)] : nullptr;
}

std::optional<WindowIdentity> SwitchSessionIndexes::rootIdentity(const RootGroupKey& key) const {
    const auto found = rootIdentitiesByGroupKey_.find(key);
    if (found == rootIdentitiesByGroupKey_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::span<const WindowRecord> SwitchSessionIndexes::children(const WindowIdentity& parent) const {
    const auto number = containerNumbers_.find(parent);
    if (!number) {
        return {};
    }
    const std::uint32_t begin = childOffsets_[*number];
    return std::span(children_).subspan(begin, childOffsets_[*number + 1] - begin);
}

const PhysicalContainer* SwitchSessionIndexes::container(const WindowIdentity& identity) const {
    const auto number = containerNumbers_.find(identity);
    return number ? containerNumbered(*number) : nullptr;
}

const PhysicalContainer* SwitchSessionIndexes::containerNumbered(std::uint32_t number) const {
    const std::uint32_t slot = containerSlotByNumber_[number];
    return slot == none ? nullptr : &containers_[slot];
}

std::vector<const PhysicalContainer*> SwitchSessionIndexes::containersOf(
    const std::string& applicationKey) const {
    std::vector<const PhysicalContainer*> result;
    if (auto found = containersByApplication_.find(applicationKey);
        found != containersByApplication_.end()) {
        result.reserve(found->second.end - found->second.begin);
        for (std::size_t i = found->second.begin; i < found->second.end; ++i) {
            result.push_back(&containers_[i]);
        }
    }
    return result;
}

std::optional<std::size_t> SwitchSessionIndexes::containerPlace(
    const std::string& applicationKey, const WindowIdentity& identity) const {
    const auto run = containersByApplication_.find(applicationKey);
    const auto number = containerNumbers_.find(identity);
    if (run == containersByApplication_.end() || !number) {
        return std::nullopt;
    }
    const auto [begin, end] = run->second;
    if (const std::uint32_t slot = containerSlotByNumber_[*number];
        slot != none && slot >= begin && slot < end) {
        return slot - begin;
    }
    // An identity whose first container is another application's: shared
    // between applications, which is rare enough to look for.
    for (std::size_t i = begin; i < end; ++i) {
        if (containers_[i].identity() == identity) {
            return i - begin;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<const PhysicalContainer*>> SwitchSessionIndexes::containersIn(
    const SwitchScope& scope) const {
    if (scope.kind == SwitchScope::Kind::window || scope.isRoot()) {
        return std::nullopt;
    }
    auto all = containersOf(scope.bundleIdentifier);
    if (scope.kind == SwitchScope::Kind::application) {
        return all;
    }
    std::vector<const PhysicalContainer*> result;
    for (const auto* container : all) {
        const WindowModel* first = container->firstWindow();
        if (first != nullptr && profileKeyOf(*first) == scope.profileKey) {
            result.push_back(container);
        }
    }
    return result;
}

std::optional<RootGroupKey> SwitchSessionIndexes::collapsedGroupKey(
    const WindowModel& window) const {
    if (!window.applicationBundleIdentifier ||
        !grouping_.collapsedBundleIdentifiers.contains(*window.applicationBundleIdentifier)) {
        return std::nullopt;
    }
    const std::string& bundle = *window.applicationBundleIdentifier;
    if (grouping_.profileSplitBundleIdentifiers.contains(bundle)) {
        return RootGroupKey{bundle, profileKeyOf(window)};
    }
    return RootGroupKey{bundle, std::nullopt};
}

bool SwitchSessionIndexes::listsTabsSeparately(const std::string& bundleIdentifier) const {
    return separateTabApplications_.contains(bundleIdentifier);
}

int SwitchSessionIndexes::childCount(const WindowIdentity& identity) const {
    const auto number = containerNumbers_.find(identity);
    return number ? static_cast<int>(childCountByNumber_[*number]) : 0;
}

int SwitchSessionIndexes::recencyPosition(const WindowModel& window) const {
    if (auto position = recencyPosition(window.identity)) {
        return *position;
    }
    if (auto number = containerNumbers_.find(containerIdentityOf(window))) {
        if (const std::uint32_t first = firstPositionOfContainer_[*number]; first != none) {
            return static_cast<int>(first);
        }
    }
    return static_cast<int>(list_.allWindows.size());
}

std::optional<int> SwitchSessionIndexes::recencyPosition(const WindowIdentity& identity) const {
    if (const auto detail = detailPositions_.find(identity)) {
        const std::uint32_t position = positionByDetail_[*detail];
        return position == none ? std::nullopt : std::optional<int>(static_cast<int>(position));
    }
    if (const auto other = otherPositions_.find(identity)) {
        return static_cast<int>(*other);
    }
    return std::nullopt;
}

std::optional<std::size_t> SwitchSessionIndexes::detailPosition(
    const WindowIdentity& identity) const {
    const auto found = detailPositions_.find(identity);
    if (!found) {
        return std::nullopt;
    }
    return *found;
}

// Ordinals -----------------------------------------------------------------------------------

void WindowOrdinals::assign(std::shared_ptr<const SwitchSessionIndexes> indexes) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (tables_.empty() && !numberedByPlace_) {
        numberedByPlace_ = std::move(indexes);
        return;
    }
    makeTables();
    number(*indexes);
}

void WindowOrdinals::makeTables() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (numberedByPlace_) {
        number(*std::exchange(numberedByPlace_, nullptr));
    }
}

void WindowOrdinals::number(const SwitchSessionIndexes& indexes) const {
    const auto give = [](Table& table, const WindowIdentity& container) {
        if (table.ordinals.tryEmplace(container, static_cast<std::uint32_t>(table.largest + 1))
                .second) {
            table.largest += 1;
        }
    };
    // Each key's numbers depend only on the order of its own containers, so
    // the order in which applications are walked does not matter.
    for (const auto& key : indexes.applicationKeys()) {
        Table& application = tables_[RootGroupKey{key, std::nullopt}];
        const auto containers = indexes.containersOf(key);
        application.ordinals.reserve(application.ordinals.size() + containers.size());
        // Each profile's table is sized to its own containers: an
        // application with many profiles would otherwise fill a table the
        // size of all its windows for each.
        struct Profile {
            Table* table = nullptr;
            std::size_t count = 0;
        };
        std::unordered_map<std::string, Profile> profiles;
        std::vector<Profile*> profileOf;
        profileOf.reserve(containers.size());
        for (std::size_t i = 0; i < containers.size(); ++i) {
            // The first windows of an application's containers are far
            // apart in memory; their profiles are asked for ahead.
            if (i + prefetchDistance < containers.size()) {
                if (const WindowModel* later = containers[i + prefetchDistance]->firstWindow()) {
                    __builtin_prefetch(&later->profile);
                }
            }
            const WindowModel* first = containers[i]->firstWindow();
            std::string profile = first ? profileKeyOf(*first) : std::string();
            auto [entry, inserted] = profiles.try_emplace(profile);
            if (inserted) {
                entry->second.table = &tables_[RootGroupKey{key, std::move(profile)}];
            }
            entry->second.count += 1;
            profileOf.push_back(&entry->second);
        }
        for (auto& [name, profile] : profiles) {
            auto& ordinals = profile.table->ordinals;
            ordinals.reserve(ordinals.size() + profile.count);
        }
        for (std::size_t i = 0; i < containers.size(); ++i) {
            give(application, containers[i]->identity());
            give(*profileOf[i]->table, containers[i]->identity());
        }
    }
}

std::optional<int> WindowOrdinals::ordinal(const RootGroupKey& key,
                                           const WindowIdentity& container) const {
    if (numberedByPlace_) {
        if (!key.profileKey) {
            const auto place = numberedByPlace_->containerPlace(key.bundleIdentifier, container);
            return place ? std::optional<int>(static_cast<int>(*place) + 1) : std::nullopt;
        }
        makeTables();
    }
    const auto table = tables_.find(key);
    if (table == tables_.end()) {
        return std::nullopt;
    }
    const auto found = table->second.ordinals.find(container);
    if (!found) {
        return std::nullopt;
    }
    return static_cast<int>(*found);
}

}  // namespace vorsett
