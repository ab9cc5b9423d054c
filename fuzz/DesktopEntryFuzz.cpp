// Desktop entries of installed applications, in any translation.
#include "FuzzCheck.h"
#include "platform/DesktopEntry.h"

namespace {

// A value as a desktop entry writes it: the escapes the reader resolves, and blanks
// written as escapes so that the line keeps them.
std::string escaped(std::string_view value) {
    std::string text;
    for (char c : value) {
        switch (c) {
            case '\\':
                text += "\\\\";
                break;
            case '\n':
                text += "\\n";
                break;
            case '\t':
                text += "\\t";
                break;
            case '\r':
                text += "\\r";
                break;
            case ' ':
                text += "\\s";
                break;
            default:
                text.push_back(c);
        }
    }
    return text;
}

}  // namespace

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
    for (const std::optional<std::string>& value :
         {std::optional(entry->type), std::optional(entry->name), entry->icon, entry->exec,
          entry->startupWMClass}) {
        fuzz::require(!value || fuzz::isWellFormedUtf8(*value), "a value that is not UTF-8");
    }
    // What was read, written as an entry of its own, reads the same.
    std::string written = "[Desktop Entry]\nType=" + entry->type +
                          "\nName=" + escaped(entry->name) +
                          "\nNoDisplay=" + (entry->noDisplay ? "true" : "false") +
                          "\nHidden=" + (entry->hidden ? "true" : "false") + "\n";
    if (entry->icon) {
        written += "Icon=" + escaped(*entry->icon) + "\n";
    }
    if (entry->exec) {
        written += "Exec=" + escaped(*entry->exec) + "\n";
    }
    if (entry->startupWMClass) {
        written += "StartupWMClass=" + escaped(*entry->startupWMClass) + "\n";
    }
    std::optional<DesktopEntry> again = DesktopEntry::parse(written, "C");
    fuzz::require(again && again->type == entry->type && again->name == entry->name &&
                      again->icon == entry->icon && again->exec == entry->exec &&
                      again->startupWMClass == entry->startupWMClass &&
                      again->noDisplay == entry->noDisplay && again->hidden == entry->hidden,
                  "an entry written from what was read reads differently");
    // The program's file name is a plain name taken from the command line.
    const std::string executable = entry->executableName();
    fuzz::require(executable.find('/') == std::string::npos, "an executable name with a folder");
    fuzz::require(
        executable.empty() || (entry->exec && entry->exec->find(executable) != std::string::npos),
        "an executable name that is not in Exec");
    (void)entry->isVisibleApplication();
    return 0;
}
