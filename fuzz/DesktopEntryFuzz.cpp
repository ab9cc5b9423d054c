// Desktop entries of installed applications, in any translation.
#include "FuzzCheck.h"
#include "platform/DesktopEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    // The first byte picks the messages locale, so translated names are read too.
    static constexpr std::string_view locales[] = {"C", "de_DE.UTF-8@euro", "sr@latin", "pt_BR"};
    if (size == 0) {
        return 0;
    }
    const std::string_view text = fuzz::text(data + 1, size - 1);
    std::optional<DesktopEntry> entry =
        DesktopEntry::parse(text, locales[data[0] % std::size(locales)]);
    // A translation changes the name shown, never whether the entry is read.
    fuzz::require(entry.has_value() == DesktopEntry::parse(text, "C").has_value(),
                  "the locale decided whether an entry is read");
    if (!entry) {
        return 0;
    }
    fuzz::require(!entry->type.empty() && !entry->name.empty(),
                  "an entry without Type or Name was accepted");
    // Each value is one line of well-formed text, whatever the file held.
    for (const std::optional<std::string>& value :
         {std::optional(entry->type), std::optional(entry->name), entry->icon, entry->exec,
          entry->startupWMClass}) {
        if (value) {
            fuzz::require(fuzz::isWellFormedUtf8(*value), "a value that is not UTF-8");
            fuzz::require(value->find('\n') == std::string::npos, "a value across lines");
        }
    }
    // The program's file name is a plain name taken from the command line.
    const std::string executable = entry->executableName();
    fuzz::require(executable.find('/') == std::string::npos, "an executable name with a folder");
    fuzz::require(
        executable.empty() || (entry->exec && entry->exec->find(executable) != std::string::npos),
        "an executable name that is not in Exec");
    (void)entry->isVisibleApplication();
    return 0;
}
