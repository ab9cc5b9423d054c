#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

#include "inventory/WindowIdentity.h"
#include "inventory/WindowModel.h"

namespace vorsett {

// Window numbers the tracker has learnt to keep out of the switcher, per
// process: windows the accessibility index rejected, sheets found hanging off
// a window, windows reported destroyed, and windows covered by a Screen Time
// block. One record per process, so forgetting a process is one erase and no
// kind of mark can outlive the others by being missed in a clean-up list.
class ProcessWindowMarks {
  public:
    enum class Mark { rejected, sheet, destroyed, screenTimeBlocked };
    using NumbersByProcess = std::map<ProcessIdentifier, std::set<uint32_t>>;

    void add(Mark mark, ProcessIdentifier pid, uint32_t number);
    // Replaces one process's numbers of one kind; an empty set removes them.
    void replace(Mark mark, ProcessIdentifier pid, std::set<uint32_t> numbers);

    bool has(Mark mark, ProcessIdentifier pid, uint32_t number) const;
    bool hasAny(ProcessIdentifier pid, uint32_t number) const;
    // Whether the process has any number of this kind.
    bool hasAny(Mark mark, ProcessIdentifier pid) const;
    // The numbers of one kind, by process (processes without any left out).
    NumbersByProcess numbers(Mark mark) const;

    // Keeps marks of one kind only for windows a refresh listed again.
    void keepListed(Mark mark, const std::unordered_set<WindowIdentity>& listed);
    // Keeps marks of one kind only for processes a refresh saw.
    void keepProcesses(Mark mark, const std::set<ProcessIdentifier>& processes);
    void clear(Mark mark);
    void clear();

    // The models none of whose window numbers is marked.
    std::vector<WindowModel> removingMarked(const std::vector<WindowModel>& models) const;

  private:
    static constexpr std::size_t markCount = 4;
    struct Record {
        std::array<std::set<uint32_t>, markCount> numbers;
        bool empty() const;
    };

    static std::size_t slot(Mark mark) { return static_cast<std::size_t>(mark); }
    // Applies `keep` to each record's numbers of `mark` and drops records left empty.
    template <typename Keep>
    void filter(Mark mark, Keep keep);

    std::map<ProcessIdentifier, Record> records_;
};

}  // namespace vorsett
