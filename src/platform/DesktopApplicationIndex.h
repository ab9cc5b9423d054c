#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DesktopEntry.h"

namespace vorsett {

// The installed applications' desktop entries, by desktop-file id, and the
// rule that tells which of them a running program's window belongs to.
class DesktopApplicationIndex {
  public:
    struct Application {
        // The desktop-file id without ".desktop": the application's bundle
        // identifier on Linux.
        std::string identifier;
        DesktopEntry entry;
        std::filesystem::path path;
    };

    DesktopApplicationIndex() = default;

    // Reads every entry of type Application below `folders`. Of two entries
    // with the same id the one in the earlier folder counts (a user's copy
    // overrides or, with Hidden, removes a system entry).
    static DesktopApplicationIndex load(const std::vector<std::string>& folders,
                                        std::string_view messagesLocale);

    // The application whose windows carry this WM_CLASS (instance and class)
    // or whose program is `executableName`; null when none is installed.
    // Tried in order: the entry's StartupWMClass against the class, then the
    // instance; the id (or its last dotted part) against the class or the
    // instance, ignoring case; the program "Exec" starts against the
    // executable's file name, except for the window of a program run by a
    // runtime (Python, Java, Node, ...) whose class names that program: it is
    // never the runtime's application. Within one rule an entry shown in launchers
    // wins over a hidden one, then the smaller id.
    const Application* match(std::string_view windowInstance, std::string_view windowClass,
                             std::string_view executableName) const;

    const std::vector<Application>& applications() const { return applications_; }

  private:
    std::vector<Application> applications_;  // sorted by identifier
};

}  // namespace vorsett
