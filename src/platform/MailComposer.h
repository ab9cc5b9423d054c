#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorsett {

// One mail for the user to look over and send: the desktop's mail program
// opens it ready to go.
struct ComposedMail {
    std::vector<std::string> recipients;
    std::string subject;
    std::string body;
    std::vector<std::filesystem::path> attachments;
};

// How a hand-over of a mail ended.
enum class MailComposeOutcome {
    // The mail program took the mail.
    handedOver,
    // The user cancelled it.
    cancelled,
    failed,
};

// A way to hand a mail to the desktop's mail program. Main queue.
class MailComposer {
  public:
    virtual ~MailComposer() = default;
    // Whether this mail can be handed over at all (a mail program is there
    // and takes attachments).
    virtual bool canCompose(const ComposedMail& mail) = 0;
    // Hands the mail over and returns at once; `finished` runs once, later,
    // on the main queue.
    virtual void compose(const ComposedMail& mail,
                         std::function<void(MailComposeOutcome)> finished) = 0;
    // Whether the mail program may still read the attachments after the
    // hand-over ended, so they must stay until the program quits.
    virtual bool readsAttachmentsLater() const { return false; }
};

}  // namespace vorsett
