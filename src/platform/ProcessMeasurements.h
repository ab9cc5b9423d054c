#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vorsett {

// What the running process costs the machine, read on demand: the memory it
// keeps resident for itself, the processor time it has used, how often it was
// woken, and the machine's uptime. Each reading may fail; a failed reading is
// none, and the caller decides what stands in for it.
class ProcessMeasurements {
  public:
    virtual ~ProcessMeasurements() = default;

    // Bytes of memory that only this process holds: its resident anonymous
    // pages plus its resident shared-memory pages. Pages of mapped files are
    // left out, since the system can drop and re-read them at will.
    virtual std::optional<std::int64_t> physicalFootprintBytes() = 0;
    // User plus system processor time of the whole process, in seconds.
    virtual std::optional<double> cpuSeconds() = 0;
    // How many times the process's threads were switched out, voluntarily
    // (waiting for something) or not. Each one ends with the thread being
    // woken again, so the count stands for the process's wake-ups.
    virtual std::optional<std::int64_t> wakeups() = 0;
    // Seconds since the machine started.
    virtual std::optional<double> uptimeSeconds() = 0;
};

// The readings of this process as Linux reports them: memory and uptime from
// /proc, processor time and context switches from the resource usage of the
// whole process (the per-thread counts in /proc/self/status cover the main
// thread only and forget threads that have ended).
class ProcFileMeasurements : public ProcessMeasurements {
  public:
    std::optional<std::int64_t> physicalFootprintBytes() override;
    std::optional<double> cpuSeconds() override;
    std::optional<std::int64_t> wakeups() override;
    std::optional<double> uptimeSeconds() override;

    // The parsers of the files' texts, kept apart so that their handling of
    // odd contents can be checked without the files.

    // /proc/self/status: "RssAnon:" plus "RssShmem:", each in kB. None when
    // either line is missing or unreadable.
    static std::optional<std::int64_t> footprintFromStatus(std::string_view status);
    // /proc/uptime: the first number, seconds with a fraction.
    static std::optional<double> uptimeFromText(std::string_view text);
};

}  // namespace vorsett
