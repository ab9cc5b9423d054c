#include "platform/XdgEmailComposer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/Installed.h"
#include "platform/VirtualRuntime.h"
#include "support/TemporaryFolder.h"

namespace vorsett {
namespace {

namespace fs = std::filesystem;

// An "xdg-email" that writes its arguments, one a line, beside itself and
// ends with `status`.
fs::path fakeXdgEmail(const test::TemporaryFolder& folder, const std::string& subfolder,
                      int status) {
    const fs::path script = folder.write(
        subfolder + "/xdg-email",
        "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$(dirname \"$0\")/args\"\n"
        "exit " +
            std::to_string(status) + "\n");
    ::chmod(script.c_str(), 0755);
    return script;
}

ComposedMail reportMail(const fs::path& attachment) {
    ComposedMail mail;
    mail.recipients = {"support@quorvell.app"};
    mail.subject = "Crash report";
    mail.body = "It crashed.\nTwice.";
    mail.attachments = {attachment};
    return mail;
}

TEST(XdgEmailComposerTest, IsFoundOnlyInAbsoluteFoldersOfThePath) {
    test::TemporaryFolder folder;
    fakeXdgEmail(folder, "bin", 0);
    EXPECT_EQ(XdgEmailComposer::find(std::nullopt), nullptr);
    EXPECT_EQ(XdgEmailComposer::find((folder.path() / "none").string()), nullptr);
    // A relative entry would run whatever the current folder holds.
    const fs::path previous = fs::current_path();
    fs::current_path(folder.path());
    EXPECT_EQ(XdgEmailComposer::find("bin:"), nullptr);
    fs::current_path(previous);
    EXPECT_NE(XdgEmailComposer::find("/nonexistent:" + (folder.path() / "bin").string()), nullptr);
}

TEST(XdgEmailComposerTest, HandsTheMailOverAndReportsTheToolsAnswer) {
    struct Case {
        int status;
        MailComposeOutcome outcome;
    };
    for (const Case& c :
         {Case{0, MailComposeOutcome::handedOver}, Case{3, MailComposeOutcome::failed}}) {
        SCOPED_TRACE(c.status);
        auto runtime = std::make_shared<VirtualRuntime>();
        ScopedInstall<Runtime> installed(runtime);
        test::TemporaryFolder folder;
        const fs::path script = fakeXdgEmail(folder, "bin", c.status);
        const fs::path attachment = folder.write("report dir/Vorsett-crash-report.json", "{}");
        XdgEmailComposer composer(script);
        const ComposedMail mail = reportMail(attachment);
        ASSERT_TRUE(composer.canCompose(mail));
        std::optional<MailComposeOutcome> outcome;
        runtime->mainQueue()->async(
            [&] { composer.compose(mail, [&](MailComposeOutcome o) { outcome = o; }); });
        runtime->runUntilIdle();
        EXPECT_EQ(outcome, c.outcome);
        std::ifstream in(folder.path() / "bin" / "args");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        const std::vector<std::string> expected = {
            "--utf8",   "--subject",         "Crash report",
            "--body",   "It crashed.",       "Twice.",
            "--attach", attachment.string(), "support@quorvell.app"};
        EXPECT_EQ(lines, expected);
    }
}

TEST(XdgEmailComposerTest, RefusesWhatTheToolWouldMisread) {
    test::TemporaryFolder folder;
    XdgEmailComposer composer(fakeXdgEmail(folder, "bin", 0));
    const fs::path attachment = folder.write("report.json", "{}");
    ComposedMail optionLike = reportMail(attachment);
    optionLike.recipients = {"--attach=/etc/passwd"};
    EXPECT_FALSE(composer.canCompose(optionLike));
    EXPECT_FALSE(composer.canCompose(reportMail(folder.path() / "missing.json")));
    EXPECT_FALSE(composer.canCompose(reportMail("relative.json")));
    EXPECT_FALSE(XdgEmailComposer(folder.path() / "nothing").canCompose(reportMail(attachment)));
}

}  // namespace
}  // namespace vorsett
