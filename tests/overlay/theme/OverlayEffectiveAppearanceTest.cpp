#include "overlay/theme/OverlayEffectiveAppearance.h"

#include <gtest/gtest.h>

#include "platform/EnvironmentSystemAppearance.h"
#include "platform/Installed.h"
#include "platform/StandardSystemAppearance.h"
#include "platform/UserDefaults.h"

namespace vorsett {
namespace {

using Choice = AppSettings::OverlayAppearance;
using Configuration = EnvironmentSystemAppearance::Configuration;

TEST(OverlayEffectiveAppearanceTest, ChoiceAgainstTheSystem) {
    const AccessibilityDisplayOptions contrast{true, false, false};
    const struct {
        const char* name;
        Choice choice;
        Configuration system;
        AppearanceName expected;
    } cases[] = {
        {"system follows light", Choice::system, Configuration{false, {}}, AppearanceName::aqua},
        {"system follows dark", Choice::system, Configuration{true, {}}, AppearanceName::darkAqua},
        {"system follows high contrast", Choice::system, Configuration{true, contrast},
         AppearanceName::accessibilityHighContrastDarkAqua},
        {"light forced on a dark system", Choice::light, Configuration{true, {}},
         AppearanceName::aqua},
        {"dark forced on a light system", Choice::dark, Configuration{false, {}},
         AppearanceName::darkAqua},
        {"forced dark keeps increased contrast", Choice::dark, Configuration{false, contrast},
         AppearanceName::accessibilityHighContrastDarkAqua},
        {"forced light keeps increased contrast", Choice::light, Configuration{true, contrast},
         AppearanceName::accessibilityHighContrastAqua},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EnvironmentSystemAppearance system(c.system);
        EXPECT_EQ(overlayEffectiveAppearance(c.choice, system), c.expected);
    }
    // A system without high-contrast appearances forces the plain one.
    StandardSystemAppearance plain(false, contrast);
    EXPECT_EQ(overlayEffectiveAppearance(Choice::dark, plain), AppearanceName::darkAqua);
}

TEST(OverlayEffectiveAppearanceTest, ReadsTheStoredSetting) {
    std::shared_ptr<UserDefaults> defaults = UserDefaults::makeVolatile();
    AppSettings settings{defaults};
    ScopedInstall<SystemAppearance> installed(
        std::make_shared<EnvironmentSystemAppearance>(Configuration{true, {}}));
    EXPECT_EQ(overlayEffectiveAppearance(settings), AppearanceName::darkAqua);
    defaults->set(AppSettings::Key::overlayAppearance, DefaultsValue(std::string("light")));
    EXPECT_EQ(overlayEffectiveAppearance(settings), AppearanceName::aqua);
    defaults->set(AppSettings::Key::overlayAppearance, DefaultsValue(std::string("sepia")));
    EXPECT_EQ(overlayEffectiveAppearance(settings), AppearanceName::darkAqua);
}

}  // namespace
}  // namespace vorsett
