#include "platform/Installed.h"

#include <gtest/gtest.h>

namespace vorsett {
namespace {

struct Greeter {
    virtual ~Greeter() = default;
    virtual int answer() const = 0;
};
struct Fixed : Greeter {
    explicit Fixed(int v) : value(v) {}
    int answer() const override { return value; }
    int value;
};

TEST(InstalledTest, ScopedInstallsNestAndRestore) {
    EXPECT_FALSE(Installed<Greeter>::isInstalled());
    {
        ScopedInstall<Greeter> outer(std::make_shared<Fixed>(1));
        EXPECT_EQ(Installed<Greeter>::get().answer(), 1);
        {
            ScopedInstall<Greeter> inner(std::make_shared<Fixed>(2));
            EXPECT_EQ(Installed<Greeter>::get().answer(), 2);
        }
        EXPECT_EQ(Installed<Greeter>::get().answer(), 1);
    }
    EXPECT_FALSE(Installed<Greeter>::isInstalled());
}

}  // namespace
}  // namespace vorsett
