// The table of system colours per appearance.
#include "FuzzCheck.h"
#include "platform/SystemColorTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    auto table = SystemColorTable::parse(fuzz::text(data, size));
    if (auto* parsed = std::get_if<SystemColorTable>(&table)) {
        for (AppearanceName name : {AppearanceName::aqua, AppearanceName::darkAqua,
                                    AppearanceName::accessibilityHighContrastAqua,
                                    AppearanceName::accessibilityHighContrastDarkAqua}) {
            (void)parsed->colors(name);
        }
    }
    return 0;
}
