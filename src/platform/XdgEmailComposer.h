#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/MailComposer.h"

namespace vorsett {

// Hands mails to the desktop's mail program through "xdg-email", which opens
// the user's preferred mail client with the mail filled in.
class XdgEmailComposer final : public MailComposer {
  public:
    explicit XdgEmailComposer(std::filesystem::path program);

    // The composer over the first "xdg-email" found in the folders of `path`
    // (the PATH variable's form); nothing when none is installed.
    static std::shared_ptr<XdgEmailComposer> find(const std::optional<std::string>& path);

    // The command line for `mail`; the recipients come last, after "--", so
    // that none of them can be read as an option.
    std::vector<std::string> commandLine(const ComposedMail& mail) const;

    bool canCompose(const ComposedMail& mail) override;
    void compose(const ComposedMail& mail,
                 std::function<void(MailComposeOutcome)> finished) override;
    // The tool ends once it has passed the mail on; a mail program that was
    // already running opens the attachment in its own time.
    bool readsAttachmentsLater() const override { return true; }

  private:
    std::filesystem::path program_;
};

}  // namespace vorsett
