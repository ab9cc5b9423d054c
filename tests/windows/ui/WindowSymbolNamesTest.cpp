#include "windows/WindowSymbolNames.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Font.h"
#include "platform/qt/QtTestApplication.h"
#include "platform/qt/SvgSymbolImageSource.h"

namespace vorsett {
namespace {

// A name the windows ask for without a drawing leaves an empty slot where the
// user expects a glyph: an application without its icon in the insights, a
// permission row's status, a welcome step.
TEST(WindowSymbolNamesTest, EveryNameTheWindowsAskForHasADrawing) {
    ensureQtApplication();
    SvgSymbolImageSource source;
    const std::vector<std::string> names = WindowSymbolNames::all();
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), "app.dashed"));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const auto image = source.symbolImage(name, Color::black(), 16, FontWeight::medium);
        ASSERT_TRUE(image != nullptr) << "no drawing for " << name;
        EXPECT_TRUE(std::any_of(image->pixels().begin(), image->pixels().end(),
                                [](std::uint32_t pixel) { return (pixel >> 24) != 0; }))
            << "an empty drawing for " << name;
    }
}

}  // namespace
}  // namespace vorsett
