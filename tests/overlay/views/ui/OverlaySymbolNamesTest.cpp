#include "overlay/views/OverlaySymbolNames.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "overlay/theme/OverlaySymbolImages.h"
#include "overlay/views/ui/OverlayChromeControls.h"
#include "overlay/views/ui/OverlayChromeView.h"
#include "platform/AccessibilityAnnouncer.h"
#include "platform/Installed.h"
#include "platform/Strings.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"

namespace vorsett {
namespace {

// Every "profileIcon" anywhere in a scene document.
void collectProfileIcons(const nlohmann::json& value, std::set<std::string>& names) {
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            if (key == "profileIcon" && member.is_string()) {
                names.insert(member.get<std::string>());
            } else {
                collectProfileIcons(member, names);
            }
        }
    } else if (value.is_array()) {
        for (const auto& member : value) {
            collectProfileIcons(member, names);
        }
    }
}

// The profile symbols of the example scenes that come with the program.
std::set<std::string> shippedSceneProfileIcons() {
    std::set<std::string> names;
    const std::filesystem::path scenes = resourcesDirectory() / "scenes";
    for (const auto& entry : std::filesystem::directory_iterator(scenes)) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        std::ifstream file(entry.path());
        collectProfileIcons(nlohmann::json::parse(file, nullptr, false), names);
    }
    return names;
}

bool hasInk(const Image& image) {
    return std::any_of(image.pixels().begin(), image.pixels().end(),
                       [](std::uint32_t pixel) { return (pixel >> 24) != 0; });
}

class OverlaySymbolNamesTest : public ::testing::Test {
  protected:
    void SetUp() override { ensureQtApplication(); }

    SvgSymbolImageSource source_;
};

// A name the views ask for without a drawing leaves an empty slot where the
// user expects a glyph: the footer pill's, a state chip's, a profile badge.
TEST_F(OverlaySymbolNamesTest, EveryNameTheOverlayAsksForHasADrawing) {
    std::set<std::string> names;
    for (const std::string& name : OverlaySymbolNames::all()) {
        names.insert(name);
    }
    // The footer's saved-preview and after-visit pills.
    EXPECT_TRUE(names.count("archivebox") && names.count("eye"));
    // Profiles that come from data: the private browsing profile and the
    // example scenes' profiles.
    names.insert("sunglasses.fill");
    const std::set<std::string> sceneIcons = shippedSceneProfileIcons();
    EXPECT_TRUE(sceneIcons.count("briefcase"));
    names.insert(sceneIcons.begin(), sceneIcons.end());

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The list's badge size, semibold, as a profile badge asks.
        const auto image = source_.symbolImage(name, Color::black(), 10.5, FontWeight::semibold);
        EXPECT_TRUE(image && hasInk(*image)) << "no drawing for " << name;
    }
}

// The chrome's buttons draw the table's symbols, so a symbol given to a new
// button without going through the table fails here.
TEST_F(OverlaySymbolNamesTest, TheChromeButtonsUseTheTable) {
    ScopedInstall<AccessibilityAnnouncer> announcer{
        std::make_shared<RecordingAccessibilityAnnouncer>()};
    const std::vector<std::string> all = OverlaySymbolNames::all();
    QWidget owner;
    auto* chrome = new OverlayChromeView(&owner);
    int named = 0;
    for (const OverlayChromeButton* button : chrome->findChildren<OverlayChromeButton*>()) {
        for (const auto& name : {button->symbolName, button->fallbackSymbolName}) {
            if (name) {
                SCOPED_TRACE(*name);
                ++named;
                EXPECT_TRUE(std::binary_search(all.begin(), all.end(), *name));
            }
        }
    }
    EXPECT_GE(named, 3) << "back, menu and clear";
}

}  // namespace
}  // namespace vorsett
