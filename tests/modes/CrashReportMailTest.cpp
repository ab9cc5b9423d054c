#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "modes/CrashDiagnostics.h"
#include "platform/Installed.h"
#include "platform/VirtualRuntime.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::system_clock;
using SendError = CrashDiagnostics::SendError;

// A mail program that keeps what it was given and answers when told.
class FakeMailComposer final : public MailComposer {
  public:
    bool accepts = true;
    std::vector<ComposedMail> mails;
    // The attachment's bytes at the moment of the hand-over.
    std::vector<std::string> attachmentBytes;
    std::function<void(MailComposeOutcome)> finished;

    bool readsLater = false;

    bool canCompose(const ComposedMail&) override { return accepts; }
    bool readsAttachmentsLater() const override { return readsLater; }
    void compose(const ComposedMail& mail, std::function<void(MailComposeOutcome)> done) override {
        mails.push_back(mail);
        std::ifstream in(mail.attachments.at(0), std::ios::binary);
        attachmentBytes.emplace_back(std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>());
        finished = std::move(done);
    }
};

// A crash payload to mail, told apart from others by `marker`.
std::string mailedCrashPayload(int marker) {
    return R"({"timeStampEnd":"2026-12-01 10:00:00","crashDiagnostics":[{"marker":)" +
           std::to_string(marker) + "}]}";
}

struct MailWorld {
    std::shared_ptr<VirtualRuntime> runtime = std::make_shared<VirtualRuntime>();
    ScopedInstall<Runtime> installedRuntime{runtime};
    test::TemporaryFolder temporary;
    fs::path folder = temporary.path() / "Diagnostics";
    std::shared_ptr<FakeMailComposer> composer = std::make_shared<FakeMailComposer>();
    bool offersComposer = true;
    std::shared_ptr<CrashDiagnostics> store = CrashDiagnostics::make(
        folder,
        [this]() -> std::shared_ptr<MailComposer> { return offersComposer ? composer : nullptr; });
    std::vector<std::optional<SendError>> results;
    // The process's temporary folder while the test runs.
    fs::path temporaryFiles = temporary.path() / "tmp";
    std::optional<std::string> previousTemporary;

    MailWorld() {
        if (const char* value = std::getenv("TMPDIR")) {
            previousTemporary = value;
        }
        fs::create_directories(temporaryFiles);
        ::setenv("TMPDIR", temporaryFiles.c_str(), 1);
        store->didReceive(
            {{mailedCrashPayload(1), Clock::time_point(std::chrono::seconds(2000)), {}},
             {mailedCrashPayload(2), Clock::time_point(std::chrono::seconds(3000)), {}},
             {mailedCrashPayload(3), Clock::time_point(std::chrono::seconds(1000)), {}}});
        runtime->runUntilIdle();
    }
    ~MailWorld() {
        if (previousTemporary) {
            ::setenv("TMPDIR", previousTemporary->c_str(), 1);
        } else {
            ::unsetenv("TMPDIR");
        }
    }
    void send() {
        store->sendReport([this](std::optional<SendError> error) { results.push_back(error); });
        runtime->runUntilIdle();
    }
    std::optional<fs::path> attachmentFolder() const {
        if (composer->mails.empty()) {
            return std::nullopt;
        }
        return composer->mails.back().attachments.at(0).parent_path();
    }
};

TEST(CrashReportMailTest, MailsTheNewestReportByteForByteAndCleansUp) {
    MailWorld world;
    world.send();
    ASSERT_EQ(world.composer->mails.size(), 1U);
    const ComposedMail& mail = world.composer->mails.front();
    EXPECT_EQ(mail.recipients, std::vector<std::string>{"support@quorvell.app"});
    EXPECT_FALSE(mail.subject.empty());
    EXPECT_FALSE(mail.body.empty());
    ASSERT_EQ(mail.attachments.size(), 1U);
    EXPECT_EQ(mail.attachments.front().filename(), "Vorsett-crash-report.json");
    EXPECT_EQ(world.composer->attachmentBytes.front(),
              *CrashDiagnostics::validatedDiagnosticPayload(mailedCrashPayload(2)));
    EXPECT_TRUE(world.store->isSharing());
    EXPECT_TRUE(world.results.empty());

    world.composer->finished(MailComposeOutcome::handedOver);
    world.runtime->runUntilIdle();
    ASSERT_EQ(world.results.size(), 1U);
    EXPECT_EQ(world.results.front(), std::nullopt);
    EXPECT_FALSE(world.store->isSharing());
    EXPECT_FALSE(fs::exists(*world.attachmentFolder()));
    EXPECT_TRUE(fs::is_empty(world.temporaryFiles));
}

TEST(CrashReportMailTest, EachEndOfTheHandOverReportsAndRemovesTheAttachment) {
    struct Case {
        const char* name;
        std::optional<MailComposeOutcome> outcome;  // none: the mail is never composed
        bool accepts;
        bool offered;
        std::optional<SendError> expected;
    };
    const std::vector<Case> cases = {
        {"cancelled", MailComposeOutcome::cancelled, true, true, std::nullopt},
        {"failed", MailComposeOutcome::failed, true, true, SendError::mailUnavailable},
        {"cannot take it", std::nullopt, false, true, SendError::mailUnavailable},
        {"no mail program", std::nullopt, true, false, SendError::mailUnavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MailWorld world;
        world.composer->accepts = c.accepts;
        world.offersComposer = c.offered;
        world.send();
        if (c.outcome) {
            world.composer->finished(*c.outcome);
            world.runtime->runUntilIdle();
        }
        ASSERT_EQ(world.results.size(), 1U);
        EXPECT_EQ(world.results.front(), c.expected);
        EXPECT_FALSE(world.store->isSharing());
        // Nothing is left in the temporary folder.
        EXPECT_TRUE(fs::is_empty(world.temporaryFiles));
    }
}

TEST(CrashReportMailTest, AnAttachmentTheMailProgramOpensLaterStaysUntilTheProgramQuits) {
    MailWorld world;
    world.composer->readsLater = true;
    world.send();
    world.composer->finished(MailComposeOutcome::handedOver);
    world.runtime->runUntilIdle();
    ASSERT_EQ(world.results.size(), 1U);
    EXPECT_EQ(world.results.front(), std::nullopt);
    EXPECT_FALSE(world.store->isSharing());
    const fs::path attachment = world.composer->mails.front().attachments.front();
    EXPECT_TRUE(fs::exists(attachment));
    world.runtime->mainQueue()->async([&world] { world.store->shutdown(); });
    world.runtime->runUntilIdle();
    EXPECT_TRUE(fs::is_empty(world.temporaryFiles));
}

TEST(CrashReportMailTest, ReportsThatDisappearedMakeTheCommandUnavailable) {
    MailWorld world;
    EXPECT_TRUE(world.store->reportAvailable());
    fs::remove_all(world.folder);
    world.send();
    ASSERT_EQ(world.results.size(), 1U);
    EXPECT_EQ(world.results.front(), SendError::reportUnavailable);
    EXPECT_FALSE(world.store->reportAvailable());
    EXPECT_FALSE(world.store->isSharing());
    EXPECT_TRUE(world.composer->mails.empty());
}

TEST(CrashReportMailTest, ASecondRequestWhileSharingIsDropped) {
    MailWorld world;
    int secondCalls = 0;
    world.store->sendReport([&world](std::optional<SendError> e) { world.results.push_back(e); });
    world.store->sendReport([&secondCalls](std::optional<SendError>) { secondCalls += 1; });
    world.runtime->runUntilIdle();
    EXPECT_EQ(world.composer->mails.size(), 1U);
    world.composer->finished(MailComposeOutcome::handedOver);
    world.runtime->runUntilIdle();
    EXPECT_EQ(world.results.size(), 1U);
    EXPECT_EQ(secondCalls, 0);
}

}  // namespace
}  // namespace vorsett
