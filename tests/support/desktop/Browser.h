#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/desktop/AtspiSession.h"

namespace vorsett::test {

// Debian's Chromium on a test desktop, as a user runs it.
struct Browser {
    // Starts it on `display`, publishing its tree on the session's bus as
    // with the desktop's accessibility on, with a fresh profile in `profile`,
    // nothing fetched from the network, and `arguments` after its own (the
    // pages to open, or an app window). Its pid, or 0 (and the reason in
    // `whyNot`) when it cannot be started; it ends with the session.
    static pid_t start(AtspiSession& session, const std::string& display,
                       const std::filesystem::path& profile,
                       const std::vector<std::string>& arguments, std::string& whyNot);
};

}  // namespace vorsett::test
