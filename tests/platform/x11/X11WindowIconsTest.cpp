#include "platform/x11/X11WindowIcons.h"

#include <gtest/gtest.h>

#include "platform/x11/X11Workspace.h"
#include "support/RuntimeHarness.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett {
namespace {

using test::XvfbDesktop;

// One entry of the property: a `width` x `height` image of one colour.
void appendIcon(std::vector<std::uint32_t>& values, std::uint32_t width, std::uint32_t height,
                std::uint32_t argb) {
    values.push_back(width);
    values.push_back(height);
    values.insert(values.end(), std::size_t{width} * height, argb);
}

TEST(X11WindowIconsTest, PicksTheSizeNearestTheRequest) {
    std::vector<std::uint32_t> values;
    appendIcon(values, 16, 16, 0xFF0000FF);
    appendIcon(values, 48, 48, 0xFF00FF00);
    appendIcon(values, 32, 32, 0xFFFF0000);
    struct Case {
        int wanted;
        int side;
    };
    // Between two equally near sizes the larger wins: it scales down well.
    for (const Case& c : {Case{8, 16}, Case{30, 32}, Case{40, 48}, Case{24, 32}, Case{256, 48}}) {
        std::shared_ptr<const Image> icon = nearestWindowIcon(values, c.wanted);
        ASSERT_TRUE(icon) << c.wanted;
        EXPECT_EQ(icon->pixelWidth(), c.side) << c.wanted;
        EXPECT_EQ(icon->pixelHeight(), c.side) << c.wanted;
    }
}

TEST(X11WindowIconsTest, ConvertsToPremultipliedPixels) {
    std::vector<std::uint32_t> values{2, 1, 0x80FF8000, 0x00FFFFFF};
    std::shared_ptr<const Image> icon = nearestWindowIcon(values, 2);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixel(0, 0), 0x80804000u);
    EXPECT_EQ(icon->pixel(1, 0), 0x00000000u);
}

TEST(X11WindowIconsTest, ADamagedPropertyIsReadOnlyAsFarAsItHolds) {
    std::vector<std::uint32_t> good;
    appendIcon(good, 4, 4, 0xFF112233);
    struct Case {
        const char* name;
        std::vector<std::uint32_t> tail;
        bool keepsTheGoodOne;
    };
    const std::vector<Case> cases = {
        {"a size that claims more pixels than there are", {64, 64, 1, 2, 3}, true},
        {"sizes whose product overflows", {0xFFFFFFFF, 0xFFFFFFFF, 1}, true},
        {"a zero width", {0, 5}, true},
        {"a lone width", {64}, true},
    };
    for (const Case& c : cases) {
        std::vector<std::uint32_t> values = good;
        values.insert(values.end(), c.tail.begin(), c.tail.end());
        std::shared_ptr<const Image> icon = nearestWindowIcon(values, 64);
        ASSERT_TRUE(icon) << c.name;
        EXPECT_EQ(icon->pixelWidth(), 4) << c.name;
        // Alone, the damaged entry gives no icon at all.
        EXPECT_FALSE(nearestWindowIcon(c.tail, 64)) << c.name;
    }
    EXPECT_FALSE(nearestWindowIcon({}, 64));

    // An absurdly large entry is skipped, the next one is still read.
    std::vector<std::uint32_t> values;
    appendIcon(values, X11WindowIcons::largestSide + 1, 1, 0xFFFFFFFF);
    appendIcon(values, 8, 8, 0xFF000000);
    std::shared_ptr<const Image> icon = nearestWindowIcon(values, 2048);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->pixelWidth(), 8);
}

// A change notice can arrive after the new icon was already read (or for a
// rewrite of the same pixels): the handle callers hold must not change then.
TEST(X11WindowIconsTest, AChangeNoticeKeepsTheHandleOfUnchangedPixels) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    ASSERT_TRUE(connection);
    xcb_window_t window = desktop->startXterm("rewritten");
    ASSERT_NE(window, 0u);
    auto setIcon = [&](std::uint32_t argb) {
        std::vector<std::uint32_t> values;
        appendIcon(values, 32, 32, argb);
        xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, window,
                            connection->atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
        connection->sync();
    };
    X11WindowIcons icons(connection, 32);

    setIcon(0xFF00FF00);
    const std::optional<IconHandle> green = icons.iconOf(window);
    ASSERT_TRUE(green);
    setIcon(0xFF00FF00);
    icons.forget(window);
    EXPECT_EQ(icons.iconOf(window), green) << "same pixels, same handle";
    EXPECT_TRUE(icons.image(*green));

    setIcon(0xFFFF0000);
    icons.forget(window);
    const std::optional<IconHandle> red = icons.iconOf(window);
    ASSERT_TRUE(red);
    EXPECT_NE(red, green);
    EXPECT_FALSE(icons.image(*green)) << "the old image is let go";

    // A destroyed window keeps nothing, not even for comparison.
    icons.windowDestroyed(window);
    EXPECT_FALSE(icons.image(*red));
}

TEST(X11WindowIconsTest, AnIconOfTheLargestAcceptedSizeIsRead) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    ASSERT_TRUE(connection);
    xcb_window_t window = desktop->startXterm("large icon");
    ASSERT_NE(window, 0u);
    // The largest accepted entry alone, and then with a smaller one of each
    // halved size before it.
    std::vector<std::uint32_t> alone;
    appendIcon(alone, X11WindowIcons::largestSide, X11WindowIcons::largestSide, 0xFF0000FF);
    std::vector<std::uint32_t> set;
    for (std::uint32_t side = 1; side < X11WindowIcons::largestSide; side *= 2) {
        appendIcon(set, side, side, 0xFF000000);
    }
    set.insert(set.end(), alone.begin(), alone.end());
    for (const std::vector<std::uint32_t>* values : {&alone, &set}) {
        xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, window,
                            connection->atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32,
                            static_cast<std::uint32_t>(values->size()), values->data());
        connection->sync();
        X11WindowIcons icons(connection, X11WindowIcons::largestSide);
        std::optional<IconHandle> handle = icons.iconOf(window);
        ASSERT_TRUE(handle) << values->size() << " values";
        std::shared_ptr<const Image> image = icons.image(*handle);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), int(X11WindowIcons::largestSide));
        EXPECT_EQ(image->pixel(512, 1023), 0xFF0000FFu);
    }
}

TEST(X11WindowIconsTest, ARunningApplicationCarriesItsWindowsIcon) {
    std::string whyNot;
    std::unique_ptr<XvfbDesktop> desktop = XvfbDesktop::start(whyNot);
    ASSERT_TRUE(desktop) << whyNot;
    test::ThreadHarness harness;
    std::shared_ptr<X11Connection> connection = X11Connection::open(desktop->display());
    std::shared_ptr<X11EventHub> events = X11EventHub::start(desktop->display());
    ASSERT_TRUE(connection && events);
    X11Workspace workspace(
        connection, [&]() -> Runtime& { return *harness.runtime; },
        DesktopApplicationIndex::load({"/usr/share/applications"}, ""), events);
    xcb_window_t window = desktop->startXterm("iconic");
    pid_t pid = desktop->pidOfLastClient();
    ASSERT_NE(window, 0u);

    auto setIcon = [&](std::uint32_t argb) {
        std::vector<std::uint32_t> values;
        appendIcon(values, 16, 16, 0xFF000000);
        appendIcon(values, 128, 128, argb);
        xcb_change_property(connection->raw(), XCB_PROP_MODE_REPLACE, window,
                            connection->atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
        connection->sync();
    };
    auto iconNow = [&] {
        std::optional<RunningApplication> application = workspace.runningApplication(pid);
        return application ? application->icon : std::nullopt;
    };
    auto centre = [&](const std::optional<IconHandle>& handle) -> std::uint32_t {
        std::shared_ptr<const Image> image = handle ? workspace.iconImage(*handle) : nullptr;
        return image && image->pixelWidth() == X11Workspace::applicationIconPixels
                   ? image->pixel(64, 64)
                   : 0;
    };

    setIcon(0xFF00FF00);
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return centre(iconNow()) == 0xFF00FF00; }));
    std::optional<IconHandle> first = iconNow();
    // An unchanged icon keeps its handle.
    EXPECT_EQ(iconNow(), first);

    // A new icon replaces it, and the old handle names nothing any more.
    setIcon(0xFFFF0000);
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return centre(iconNow()) == 0xFFFF0000; }));
    EXPECT_NE(iconNow(), first);
    EXPECT_FALSE(workspace.iconImage(*first));
}

}  // namespace
}  // namespace vorsett
