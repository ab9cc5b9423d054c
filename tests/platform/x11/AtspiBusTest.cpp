// The link to the accessibility bus, on a private session with its own bus.

#include "platform/x11/AtspiBus.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

#include "support/desktop/AtspiSession.h"
#include "support/desktop/XvfbDesktop.h"

namespace vorsett::test {
namespace {

// The program sends thousands of calls with arguments a minute to the
// applications it reads; each call's arguments must be let go once the call
// is over, or the program grows by them without end.
TEST(AtspiBusTest, ACallsArgumentsAreLetGoOnceItIsAnswered) {
    std::string whyNot;
    std::unique_ptr<AtspiSession> session = AtspiSession::start(whyNot);
    ASSERT_TRUE(session) << whyNot;
    std::shared_ptr<AtspiBus> bus = AtspiBus::open(whyNot);
    ASSERT_TRUE(bus) << whyNot;

    // Arguments whose bytes say when the last reference to them goes.
    static std::atomic<bool> released{false};
    GVariant* plain =
        g_variant_ref_sink(g_variant_new("(ss)", "org.a11y.atspi.Accessible", "Name"));
    const gsize size = g_variant_get_size(plain);
    void* copy = g_malloc(size);
    std::memcpy(copy, g_variant_get_data(plain), size);
    g_variant_unref(plain);
    GBytes* bytes = g_bytes_new_with_free_func(
        copy, size,
        [](gpointer data) {
            g_free(data);
            released = true;
        },
        copy);
    atspiWire::Variant arguments(g_variant_new_from_bytes(G_VARIANT_TYPE("(ss)"), bytes, TRUE));
    g_bytes_unref(bytes);

    // Any answer will do, a refusal too: what matters is what is kept after.
    std::atomic<bool> answered{false};
    atspiWire::Call call{"org.a11y.atspi.Registry", atspiWire::rootPath,
                         "org.freedesktop.DBus.Properties", "Get", std::move(arguments)};
    bus->post([&] {
        bus->call(call, 5000, [&](atspiWire::Reply) { answered = true; });
        call = atspiWire::Call{};
    });
    ASSERT_TRUE(XvfbDesktop::waitFor([&] { return answered.load(); }));
    EXPECT_TRUE(XvfbDesktop::waitFor([&] { return released.load(); }));
    bus->stop();
}

}  // namespace
}  // namespace vorsett::test
