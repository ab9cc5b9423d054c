#pragma once

#include <limits>
#include <map>

#include "platform/Accessibility.h"

namespace vorsett {

// How often a process's renamed windows have it read again. The first rename after a quiet
// second is read at once; the renames that follow within the second are read together, a
// second after the read before them. A window that renames itself many times a second (a
// terminal showing each command it runs, a progress count in a title) then costs one reading
// of the desktop a second rather than one for every coalesced refresh. Confined to the
// tracker queue with its owner.
class RenameThrottle {
  public:
    static constexpr double interval = 1.0;

    enum class Decision {
        // Read the process now.
        readNow,
        // Read it at the time given, and tell `read` then.
        readLater,
        // A later reading is on its way already and will see this rename too.
        alreadyDue,
    };

    Decision hear(ProcessIdentifier processIdentifier, double now, double& readAt) {
        Entry& entry = entries_[processIdentifier];
        if (entry.deferred) {
            return Decision::alreadyDue;
        }
        if (now - entry.lastRead >= interval) {
            entry.lastRead = now;
            return Decision::readNow;
        }
        entry.deferred = true;
        readAt = entry.lastRead + interval;
        return Decision::readLater;
    }

    // The reading put off by `hear` is made now.
    void read(ProcessIdentifier processIdentifier, double now) {
        Entry& entry = entries_[processIdentifier];
        entry.deferred = false;
        entry.lastRead = now;
    }

    void forget(ProcessIdentifier processIdentifier) { entries_.erase(processIdentifier); }
    void clear() { entries_.clear(); }

  private:
    struct Entry {
        double lastRead = -std::numeric_limits<double>::infinity();
        bool deferred = false;
    };
    std::map<ProcessIdentifier, Entry> entries_;
};

}  // namespace vorsett
