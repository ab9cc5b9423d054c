// The toolkits' own settings files (GTK's settings.ini, KDE's kdeglobals), read for the
// icon theme. The first byte picks the setting looked for.
#include "FuzzCheck.h"
#include "platform/IconTheme.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    static constexpr std::pair<std::string_view, std::string_view> settings[] = {
        {"Settings", "gtk-icon-theme-name"}, {"Icons", "Theme"}, {"", "a"}};
    if (size == 0) {
        return 0;
    }
    const auto [group, key] = settings[data[0] % std::size(settings)];
    const std::string_view text = fuzz::text(data + 1, size - 1);
    const std::string value = IconTheme::settingsValue(text, group, key);
    if (value.empty()) {
        return 0;
    }
    // One line's value, taken from the text (blanks around it are kept only inside quotes).
    fuzz::require(value.find('\n') == std::string::npos, "a value across lines");
    fuzz::require(text.find(value) != std::string_view::npos, "a value that is not in the file");
    // Written alone under its group, in the one pair of quotes the reader takes off, it
    // reads the same.
    const std::string alone =
        "[" + std::string(group) + "]\n" + std::string(key) + " = \"" + value + "\"\n";
    fuzz::require(IconTheme::settingsValue(alone, group, key) == value,
                  "a value written alone reads differently");
    return 0;
}
