#include "inventory/ProcessWindowMarks.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace vorsett {

bool ProcessWindowMarks::Record::empty() const {
    return std::all_of(numbers.begin(), numbers.end(),
                       [](const std::set<uint32_t>& set) { return set.empty(); });
}

void ProcessWindowMarks::add(Mark mark, ProcessIdentifier pid, uint32_t number) {
    records_[pid].numbers[slot(mark)].insert(number);
}

void ProcessWindowMarks::replace(Mark mark, ProcessIdentifier pid, std::set<uint32_t> numbers) {
    if (numbers.empty()) {
        auto found = records_.find(pid);
        if (found == records_.end()) {
            return;
        }
        found->second.numbers[slot(mark)].clear();
        if (found->second.empty()) {
            records_.erase(found);
        }
        return;
    }
    records_[pid].numbers[slot(mark)] = std::move(numbers);
}

bool ProcessWindowMarks::has(Mark mark, ProcessIdentifier pid, uint32_t number) const {
    auto found = records_.find(pid);
    return found != records_.end() && found->second.numbers[slot(mark)].count(number) > 0;
}

bool ProcessWindowMarks::hasAny(ProcessIdentifier pid, uint32_t number) const {
    auto found = records_.find(pid);
    if (found == records_.end()) {
        return false;
    }
    return std::any_of(found->second.numbers.begin(), found->second.numbers.end(),
                       [number](const std::set<uint32_t>& set) { return set.count(number) > 0; });
}

bool ProcessWindowMarks::hasAny(Mark mark, ProcessIdentifier pid) const {
    auto found = records_.find(pid);
    return found != records_.end() && !found->second.numbers[slot(mark)].empty();
}

ProcessWindowMarks::NumbersByProcess ProcessWindowMarks::numbers(Mark mark) const {
    NumbersByProcess result;
    for (const auto& [pid, record] : records_) {
        if (!record.numbers[slot(mark)].empty()) {
            result.emplace(pid, record.numbers[slot(mark)]);
        }
    }
    return result;
}

template <typename Keep>
void ProcessWindowMarks::filter(Mark mark, Keep keep) {
    for (auto it = records_.begin(); it != records_.end();) {
        std::set<uint32_t>& set = it->second.numbers[slot(mark)];
        for (auto number = set.begin(); number != set.end();) {
            number = keep(it->first, *number) ? std::next(number) : set.erase(number);
        }
        it = it->second.empty() ? records_.erase(it) : std::next(it);
    }
}

void ProcessWindowMarks::keepListed(Mark mark, const std::unordered_set<WindowIdentity>& listed) {
    filter(mark, [&](ProcessIdentifier pid, uint32_t number) {
        return listed.count(WindowIdentity{pid, number, std::nullopt}) > 0;
    });
}

void ProcessWindowMarks::keepProcesses(Mark mark, const std::set<ProcessIdentifier>& processes) {
    filter(mark, [&](ProcessIdentifier pid, uint32_t) { return processes.count(pid) > 0; });
}

void ProcessWindowMarks::clear(Mark mark) {
    filter(mark, [](ProcessIdentifier, uint32_t) { return false; });
}

void ProcessWindowMarks::clear() {
    records_.clear();
}

std::vector<WindowModel> ProcessWindowMarks::removingMarked(
    const std::vector<WindowModel>& models) const {
    std::vector<WindowModel> result;
    for (const WindowModel& model : models) {
        if (!hasAny(model.identity.processIdentifier, model.identity.windowIdentifier)) {
            result.push_back(model);
        }
    }
    return result;
}

}  // namespace vorsett
