#include "platform/x11/X11DesktopSettings.h"
#include "platform/x11/X11PropertyDecoding.h"

#include <gtest/gtest.h>

#include "support/TemporaryFolder.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

// Builds a "_XSETTINGS_SETTINGS" value in either byte order.
class SettingsValue {
  public:
    explicit SettingsValue(bool mostSignificantFirst) : msb_(mostSignificantFirst) {
        bytes_.push_back(msb_ ? 1 : 0);
        bytes_.append(3, '\0');
        number(7, 4);  // serial
        countAt_ = bytes_.size();
        number(0, 4);
    }
    SettingsValue& string(const std::string& name, const std::string& value) {
        header(1, name);
        number(static_cast<std::uint32_t>(value.size()), 4);
        padded(value);
        return counted();
    }
    SettingsValue& integer(const std::string& name, std::uint32_t value) {
        header(0, name);
        number(value, 4);
        return counted();
    }
    SettingsValue& colour(const std::string& name) {
        header(2, name);
        bytes_.append(8, '\x7f');
        return counted();
    }
    std::string bytes() const { return bytes_; }

  private:
    void number(std::uint32_t value, std::size_t width) {
        for (std::size_t index = 0; index < width; ++index) {
            const std::size_t shift = 8 * (msb_ ? width - 1 - index : index);
            bytes_.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    void padded(const std::string& text) {
        bytes_ += text;
        bytes_.append((4 - text.size() % 4) % 4, '\0');
    }
    void header(std::uint8_t type, const std::string& name) {
        bytes_.push_back(static_cast<char>(type));
        bytes_.push_back('\0');
        number(static_cast<std::uint32_t>(name.size()), 2);
        padded(name);
        number(1, 4);  // last change serial
    }
    SettingsValue& counted() {
        ++count_;
        std::string saved = bytes_;
        bytes_.resize(countAt_);
        number(count_, 4);
        bytes_ += saved.substr(countAt_ + 4);
        return *this;
    }

    bool msb_;
    std::string bytes_;
    std::size_t countAt_ = 0;
    std::uint32_t count_ = 0;
};

TEST(X11DesktopSettingsTest, ReadsTheStringSettingsInEitherByteOrder) {
    for (bool msb : {false, true}) {
        const std::string value = SettingsValue(msb)
                                      .integer("Net/DoubleClickTime", 400)
                                      .colour("Gtk/Color")
                                      .string("Net/IconThemeName", "Papirus")
                                      .string("Gtk/FontName", "Sans 10")
                                      .bytes();
        const std::map<std::string, std::string> full{{"Gtk/FontName", "Sans 10"},
                                                      {"Net/IconThemeName", "Papirus"}};
        EXPECT_EQ(decodeXSettingsStrings(value), full) << msb;
        // Cut anywhere, only whole settings from before the cut are read.
        for (std::size_t length = 0; length < value.size(); ++length) {
            std::map<std::string, std::string> read =
                decodeXSettingsStrings(value.substr(0, length));
            EXPECT_FALSE(read.contains("Gtk/FontName")) << length;
            for (const auto& [name, text] : read) {
                EXPECT_EQ(text, full.at(name)) << length;
            }
        }
    }
    EXPECT_TRUE(decodeXSettingsStrings(std::string("\x05\0\0\0", 4)).empty());
}

TEST(X11DesktopSettingsTest, TheSettingsDaemonsThemeComesBeforeTheSettingsFiles) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    ASSERT_TRUE(connection);
    test::TemporaryFolder home;
    home.write(".config/gtk-3.0/settings.ini", "[Settings]\ngtk-icon-theme-name=FromFile\n");

    // No daemon: the settings files decide.
    EXPECT_FALSE(X11DesktopSettings::publishedIconThemeName(*connection));
    EXPECT_EQ(X11DesktopSettings::iconThemeName(*connection, {}, home.path()), "FromFile");

    // A daemon: a window that owns the selection and holds the settings.
    xcb_connection_t* raw = connection->raw();
    const xcb_window_t manager = xcb_generate_id(raw);
    xcb_create_window(raw, XCB_COPY_FROM_PARENT, manager, connection->root(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t property = connection->atom("_XSETTINGS_SETTINGS");
    auto publish = [&](const std::string& theme) {
        const std::string value = SettingsValue(false).string("Net/IconThemeName", theme).bytes();
        xcb_change_property(raw, XCB_PROP_MODE_REPLACE, manager, property, property, 8,
                            static_cast<std::uint32_t>(value.size()), value.data());
        connection->sync();
    };
    publish("Adwaita");
    xcb_set_selection_owner(
        raw, manager, connection->atom("_XSETTINGS_S" + std::to_string(connection->screenNumber())),
        XCB_CURRENT_TIME);
    connection->sync();
    EXPECT_EQ(X11DesktopSettings::publishedIconThemeName(*connection), "Adwaita");
    EXPECT_EQ(X11DesktopSettings::iconThemeName(*connection, {}, home.path()), "Adwaita");

    // A published name that is a path is not used.
    publish("../../tmp");
    EXPECT_EQ(X11DesktopSettings::iconThemeName(*connection, {}, home.path()), "FromFile");
    xcb_destroy_window(raw, manager);
    connection->sync();
}

}  // namespace
}  // namespace vorsett
