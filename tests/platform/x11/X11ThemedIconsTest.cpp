#include <gtest/gtest.h>

#include "platform/ThemedIcons.h"
#include "platform/x11/X11Workspace.h"
#include "support/RuntimeHarness.h"
#include "support/TemporaryFolder.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

// Every file decodes to a square of one colour, so a test can tell a
// themed icon from a window's own.
class SolidDecoder : public ImageFileDecoder {
  public:
    static constexpr std::uint32_t colour = 0xFF00FF00;
    std::shared_ptr<const Image> decode(const std::filesystem::path&, int pixels) override {
        return std::make_shared<const Image>(
            pixels, pixels, std::vector<std::uint32_t>(std::size_t(pixels) * pixels, colour));
    }
};

// A private X server and a workspace over it whose icon theme and desktop
// entries come from a test folder.
class X11ThemedIconsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string whyNot;
        desktop = XvfbDesktop::start(whyNot);
        ASSERT_TRUE(desktop) << whyNot;
    }

    // The workspace reads `root`'s "applications" folder and its "hicolor"
    // theme under "icons", decoding icon files with `decoder`.
    std::unique_ptr<X11Workspace> startWorkspace(std::shared_ptr<ImageFileDecoder> decoder) {
        IconTheme::Folders folders;
        folders.icons = {root.path() / "icons"};
        auto runtime = [this]() -> Runtime& { return *harness.runtime; };
        std::shared_ptr<ThemedIcons> themed = ThemedIcons::make(
            std::make_shared<const IconTheme>(IconTheme::load(folders, "hicolor")),
            std::move(decoder), runtime, X11Workspace::applicationIconPixels);
        connection = X11Connection::open(desktop->display());
        events = X11EventHub::start(desktop->display());
        if (!connection || !events) {
            return nullptr;
        }
        return std::make_unique<X11Workspace>(
            connection, runtime,
            DesktopApplicationIndex::load({(root.path() / "applications").string()}, ""), events,
            themed);
    }

    std::unique_ptr<XvfbDesktop> desktop;
    test::ThreadHarness harness;
    test::TemporaryFolder root;
    std::shared_ptr<X11Connection> connection;
    std::shared_ptr<X11EventHub> events;
};

TEST_F(X11ThemedIconsTest, AnApplicationWithoutAWindowIconGetsItsEntrysThemedIcon) {
    root.write("applications/themed-term.desktop",
               "[Desktop Entry]\nType=Application\nName=Themed Term\nIcon=themed-term\n"
               "Exec=xterm\nStartupWMClass=ThemedTerm\n");
    root.write("icons/hicolor/index.theme",
               "[Icon Theme]\nDirectories=128x128/apps\n[128x128/apps]\nSize=128\nType=Fixed\n");
    root.write("icons/hicolor/128x128/apps/themed-term.png", "image");
    std::unique_ptr<X11Workspace> started = startWorkspace(std::make_shared<SolidDecoder>());
    ASSERT_TRUE(started);
    X11Workspace& workspace = *started;
    xcb_window_t window = desktop->startXterm("themed", {"-class", "ThemedTerm"});
    pid_t pid = desktop->pidOfLastClient();
    ASSERT_NE(window, 0u);
    const xcb_atom_t iconAtom = connection->atom("_NET_WM_ICON");

    auto iconNow = [&] {
        std::optional<RunningApplication> application = workspace.runningApplication(pid);
        return application ? application->icon : std::nullopt;
    };
    auto centre = [&](const std::optional<IconHandle>& handle) -> std::uint32_t {
        std::shared_ptr<const Image> image = handle ? workspace.iconImage(*handle) : nullptr;
        return image ? image->pixel(64, 64) : 0;
    };
    auto setWindowIcon = [&](std::uint32_t argb) {
        std::vector<std::uint32_t> values{128, 128};
        values.insert(values.end(), 128 * 128, argb);
        xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, window, iconAtom,
                            XCB_ATOM_CARDINAL, 32, static_cast<std::uint32_t>(values.size()),
                            values.data());
        connection->sync();
    };

    // Whatever icon the terminal brings of its own is taken away first.
    xcb_delete_property(connection->raw(), window, iconAtom);
    connection->sync();
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return centre(iconNow()) == SolidDecoder::colour; }));
    std::optional<IconHandle> themedHandle = iconNow();
    EXPECT_EQ(workspace.runningApplication(pid)->localizedName, "Themed Term");

    // A window's own icon wins over the theme's.
    setWindowIcon(0xFFFF0000);
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return centre(iconNow()) == 0xFFFF0000; }));

    // Without it again, the themed icon comes back under its old handle.
    xcb_delete_property(connection->raw(), window, iconAtom);
    connection->sync();
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return iconNow() == themedHandle; }));
    EXPECT_EQ(centre(themedHandle), SolidDecoder::colour);
}

// Each file decodes to a square whose colour says which icon it is.
class NamedDecoder : public ImageFileDecoder {
  public:
    static std::uint32_t colourOf(const std::string& stem) {
        return stem == "entry-icon" ? 0xFF0000FF : stem == "classterm" ? 0xFF00FF00 : 0xFFFF00FF;
    }
    std::shared_ptr<const Image> decode(const std::filesystem::path& file, int pixels) override {
        return std::make_shared<const Image>(
            pixels, pixels,
            std::vector<std::uint32_t>(std::size_t(pixels) * pixels,
                                       colourOf(file.stem().string())));
    }
};

// A window without an icon of its own, as xterm's: the entry's icon when the
// theme has it, else the icon named as its class, else the generic one.
TEST_F(X11ThemedIconsTest, AWindowWithoutAnIconFallsBackToItsClassThenTheGenericIcon) {
    // The entry names an icon the theme does not have.
    root.write("applications/class-term.desktop",
               "[Desktop Entry]\nType=Application\nName=Class Term\nIcon=mini.classterm\n"
               "Exec=class-term\nStartupWMClass=ClassTerm\n");
    root.write("applications/entry-term.desktop",
               "[Desktop Entry]\nType=Application\nName=Entry Term\nIcon=entry-icon\n"
               "Exec=entry-term\nStartupWMClass=EntryTerm\n");
    root.write("icons/hicolor/index.theme",
               "[Icon Theme]\nDirectories=128x128/apps,48x48/mimetypes\n"
               "[128x128/apps]\nSize=128\nType=Fixed\n[48x48/mimetypes]\nSize=48\n"
               "Type=Scalable\nMinSize=8\nMaxSize=512\n");
    root.write("icons/hicolor/128x128/apps/classterm.png", "image");
    root.write("icons/hicolor/128x128/apps/entry-icon.png", "image");
    root.write("icons/hicolor/48x48/mimetypes/application-x-executable.png", "image");
    std::unique_ptr<X11Workspace> started = startWorkspace(std::make_shared<NamedDecoder>());
    ASSERT_TRUE(started);
    X11Workspace& workspace = *started;
    const xcb_atom_t iconAtom = connection->atom("_NET_WM_ICON");
    struct Case {
        const char* windowClass;
        std::uint32_t colour;
    };
    const Case cases[] = {
        {"EntryTerm", NamedDecoder::colourOf("entry-icon")},
        {"ClassTerm", NamedDecoder::colourOf("classterm")},
        {"UnknownTerm", NamedDecoder::colourOf("application-x-executable")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.windowClass);
        xcb_window_t window = desktop->startXterm(c.windowClass, {"-class", c.windowClass});
        pid_t pid = desktop->pidOfLastClient();
        ASSERT_NE(window, 0u);
        xcb_delete_property(connection->raw(), window, iconAtom);
        connection->sync();
        auto centre = [&]() -> std::uint32_t {
            std::optional<RunningApplication> application = workspace.runningApplication(pid);
            std::shared_ptr<const Image> image = application && application->icon
                                                     ? workspace.iconImage(*application->icon)
                                                     : nullptr;
            return image ? image->pixel(64, 64) : 0;
        };
        EXPECT_TRUE(XvfbDesktop::waitFor([&] { return centre() == c.colour; })) << centre();
    }
}

}  // namespace
}  // namespace vorsett
