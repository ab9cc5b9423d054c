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
    std::string_view locale = locales[data[0] % std::size(locales)];
    std::optional<DesktopEntry> entry = DesktopEntry::parse(fuzz::text(data + 1, size - 1), locale);
    if (entry) {
        fuzz::require(!entry->type.empty() && !entry->name.empty(),
                      "an entry without Type or Name was accepted");
        (void)entry->executableName();
        (void)entry->isVisibleApplication();
    }
    return 0;
}
