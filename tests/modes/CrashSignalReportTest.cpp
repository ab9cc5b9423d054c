#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "modes/CrashDiagnostics.h"
#include "platform/CrashSignalReports.h"
#include "platform/Installed.h"
#include "platform/ProgramThread.h"
#include "platform/VirtualRuntime.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

namespace fs = std::filesystem;

// Runs `crash` in a child process with the handler installed and answers the
// signal that ended the child (0 when it ended otherwise).
int crashInChild(const fs::path& pending, const std::function<void()>& crash) {
    const pid_t child = ::fork();
    if (child == 0) {
        // A plain process: a sanitizer's handlers of the test binary would
        // keep their signals.
        for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP}) {
            ::signal(signal, SIG_DFL);
        }
        if (!CrashSignalReports::install(pending, "9.8.7", "Linux test")) {
            ::_exit(2);
        }
        crash();
        ::_exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

TEST(CrashSignalReportTest, ACrashedRunIsStoredAsAReportAtTheNextLaunch) {
    struct Case {
        const char* name;
        int signal;
        std::function<void()> crash;
        std::optional<std::string> faultAddress;
    };
    const std::vector<Case> cases = {
        {"bad address", SIGSEGV,
         [] {
             volatile int* nowhere = reinterpret_cast<volatile int*>(std::uintptr_t{16});
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"  // the bad address is the point
             *nowhere = 1;
#pragma GCC diagnostic pop
         },
         "0x10"},
        {"abort", SIGABRT, [] { std::abort(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TemporaryFolder temporary;
        const fs::path pending = temporary.path() / "PendingCrashes";
        // The process still ends with its own signal.
        EXPECT_EQ(crashInChild(pending, c.crash), c.signal);

        // The next launch reads the record as a payload for the store.
        std::vector<DiagnosticPayload> payloads = pendingCrashPayloads(pending);
        ASSERT_EQ(payloads.size(), 1U);

        auto runtime = std::make_shared<VirtualRuntime>();
        ScopedInstall<Runtime> installed(runtime);
        auto store = CrashDiagnostics::make(temporary.path() / "Diagnostics", nullptr);
        store->didReceive(payloads);
        runtime->runUntilIdle();
        std::optional<std::vector<CrashDiagnostics::SavedFile>> saved =
            store->savedDiagnosticFiles();
        ASSERT_TRUE(saved && saved->size() == 1);
        EXPECT_TRUE(store->reportAvailable());
        // Stored, its record is gone: the next launch does not read it again.
        EXPECT_TRUE(fs::is_empty(pending));
        EXPECT_TRUE(pendingCrashPayloads(pending).empty());
        EXPECT_EQ(saved->front().timestamp, payloads.front().timeStampEnd);
        const nlohmann::json stored = nlohmann::json::parse(saved->front().data);
        const nlohmann::json& crash = stored["crashDiagnostics"][0];
        const nlohmann::json& meta = crash["diagnosticMetaData"];
        EXPECT_EQ(meta["signal"], c.signal);
        EXPECT_EQ(meta["appVersion"], "9.8.7");
        EXPECT_FALSE(crash["callStackFrames"].empty());
        if (c.faultAddress) {
            EXPECT_EQ(meta["faultAddress"], *c.faultAddress);
        } else {
            // A signal a process sent has no address of a fault.
            EXPECT_FALSE(meta.contains("faultAddress"));
        }
        EXPECT_TRUE(stored["timeStampEnd"].is_string());
    }
}

// Runs past the end of any stack: every frame keeps a buffer and the call is
// not the last thing the frame does, so it cannot become a loop.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"  // running out of stack is the point
int recurseForever(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    return recurseForever(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

TEST(CrashSignalReportTest, AStackOverflowOnAThreadOfTheProgramLeavesItsRecord) {
    test::TemporaryFolder temporary;
    const fs::path pending = temporary.path() / "PendingCrashes";
    EXPECT_EQ(crashInChild(pending,
                           [] {
                               std::thread worker = startProgramThread([] { recurseForever(0); });
                               worker.join();
                           }),
              SIGSEGV);
    std::vector<CrashSignalReports::PendingRecord> records =
        CrashSignalReports::readPending(pending);
    ASSERT_EQ(records.size(), 1U) << "the overflow left no record";
    EXPECT_EQ(records.front().report.signal, SIGSEGV);
    EXPECT_FALSE(records.front().report.frames.empty());
}

// The records stay until their reports are stored: a store that cannot keep
// them (its folder is a link) leaves them for the next launch, which stores
// them and only then removes them.
TEST(CrashSignalReportTest, ARecordStaysUntilItsReportIsStored) {
    test::TemporaryFolder temporary;
    const fs::path pending = temporary.path() / "PendingCrashes";
    ASSERT_EQ(crashInChild(pending, [] { std::abort(); }), SIGABRT);
    auto runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installed(runtime);

    fs::create_directories(temporary.path() / "elsewhere");
    fs::create_directory_symlink(temporary.path() / "elsewhere", temporary.path() / "Linked");
    auto unwritable = CrashDiagnostics::make(temporary.path() / "Linked", nullptr);
    unwritable->didReceive(pendingCrashPayloads(pending));
    runtime->runUntilIdle();
    EXPECT_TRUE(fs::is_empty(temporary.path() / "elsewhere"));
    ASSERT_EQ(CrashSignalReports::readPending(pending).size(), 1U) << "the report was lost";

    auto store = CrashDiagnostics::make(temporary.path() / "Diagnostics", nullptr);
    store->didReceive(pendingCrashPayloads(pending));
    runtime->runUntilIdle();
    std::optional<std::vector<CrashDiagnostics::SavedFile>> saved = store->savedDiagnosticFiles();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), 1U);
    EXPECT_TRUE(fs::is_empty(pending));
}

TEST(CrashSignalReportTest, RecordsThatCannotBeReadAreDroppedAndOthersLeftAlone) {
    test::TemporaryFolder temporary;
    const fs::path pending =
        temporary.write("PendingCrashes/crash-12.record", "garbage\n").parent_path();
    std::ofstream(pending / "crash-13.record") << "vorsett-crash-record 1\nsignal 11\n";
    std::ofstream(pending / "keep.txt") << "not ours";
    EXPECT_TRUE(CrashSignalReports::readPending(pending).empty());
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(pending)) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(left, std::vector<std::string>{"keep.txt"});
}

// Damaged records: text that is not UTF-8 still becomes a report the store
// keeps, and a time the handler cannot have written is refused rather than
// overflowing the report's time.
TEST(CrashSignalReportTest, DamagedRecordsNeitherThrowNorOverflow) {
    const std::string head = "vorsett-crash-record 1\nsignal 11\n";
    struct Case {
        std::string tail;
        bool readable;
    };
    const std::vector<Case> cases = {
        {std::string("version 1.0\nsystem \0\xdf\xff Linux\nseconds 1\n", 39), true},
        {"version \xc3\nseconds 1765790000\nnanoseconds 999999999\n", true},
        {"seconds 9223372036854775807\n", false},
        {"seconds -1\n", false},
        {"seconds 1\nnanoseconds 1000000000\n", false},
        {"seconds 1\nnanoseconds -1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tail);
        std::optional<CrashSignalReport> report = CrashSignalReports::readRecord(head + c.tail);
        ASSERT_EQ(report.has_value(), c.readable);
        if (report) {
            EXPECT_TRUE(CrashDiagnostics::validatedDiagnosticPayload(report->payloadJson()));
        }
    }
}

TEST(CrashSignalReportTest, AFolderThatIsALinkGetsNoHandler) {
    test::TemporaryFolder temporary;
    fs::create_directories(temporary.path() / "real");
    fs::create_directory_symlink(temporary.path() / "real", temporary.path() / "link");
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(CrashSignalReports::install(temporary.path() / "link", "1", "Linux") ? 1 : 0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vorsett
