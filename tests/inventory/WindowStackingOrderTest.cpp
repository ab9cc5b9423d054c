#include "inventory/WindowStackingOrder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/WindowServer.h"

namespace vorsett {
namespace {

PropertyDictionary entry(WindowNumber number, ProcessIdentifier owner, Rect bounds) {
    PropertyDictionary description;
    description.set(WindowInfoKey::number, number);
    description.set(WindowInfoKey::ownerPID, std::int64_t{owner});
    description.set(WindowInfoKey::layer, 0);
    description.set(WindowInfoKey::bounds, dictionaryFromRect(bounds));
    description.set(WindowInfoKey::alpha, 1.0);
    return description;
}

TEST(WindowStackingOrder, OnlyOrdinaryVisibleWindowsWithNumberAndBoundsCount) {
    struct Case {
        const char* name;
        std::function<void(PropertyDictionary&)> change;
        bool counts;
    };
    for (const Case& c : std::vector<Case>{
             {"a plain window", [](PropertyDictionary&) {}, true},
             {"a menu-bar layer", [](auto& d) { d.set(WindowInfoKey::layer, 25); }, false},
             {"no layer", [](auto& d) { d.remove(WindowInfoKey::layer); }, false},
             {"fully transparent", [](auto& d) { d.set(WindowInfoKey::alpha, 0.0); }, false},
             {"no alpha", [](auto& d) { d.remove(WindowInfoKey::alpha); }, true},
             {"alpha given as text", [](auto& d) { d.set(WindowInfoKey::alpha, "0"); }, true},
             {"no number", [](auto& d) { d.remove(WindowInfoKey::number); }, false},
             {"bounds not a dictionary", [](auto& d) { d.set(WindowInfoKey::bounds, "0 0 10 10"); },
              false},
             {"no owner", [](auto& d) { d.remove(WindowInfoKey::ownerPID); }, true},
         }) {
        SCOPED_TRACE(c.name);
        PropertyDictionary description = entry(7, 501, Rect{0, 0, 100, 100});
        c.change(description);
        EXPECT_EQ(WindowStackingOrder::normalWindows({description}).size(), c.counts ? 1u : 0u);
    }
}

TEST(WindowStackingOrder, AWindowIsUnobstructedWhenNothingInFrontOverlapsIt) {
    const std::vector<PropertyDictionary> list{
        entry(1, 501, Rect{0, 0, 100, 100}),      // front
        entry(2, 502, Rect{200, 0, 100, 100}),    // beside the first
        entry(3, 503, Rect{50, 50, 100, 100}),    // under the first
        entry(4, 504, Rect{400, 400, 100, 100}),  // alone
    };
    EXPECT_TRUE(WindowStackingOrder::windowIsUnobstructed(1, list)) << "the front window";
    EXPECT_TRUE(WindowStackingOrder::windowIsUnobstructed(2, list));
    EXPECT_FALSE(WindowStackingOrder::windowIsUnobstructed(3, list));
    EXPECT_TRUE(WindowStackingOrder::windowIsUnobstructed(4, list));
    EXPECT_FALSE(WindowStackingOrder::windowIsUnobstructed(5, list))
        << "a window missing from the list";

    // A window in front that is not a normal window does not hide anything.
    std::vector<PropertyDictionary> withOverlay = list;
    PropertyDictionary overlay = entry(9, 600, Rect{0, 0, 1000, 1000});
    overlay.set(WindowInfoKey::layer, 25);
    withOverlay.insert(withOverlay.begin(), overlay);
    EXPECT_TRUE(WindowStackingOrder::windowIsUnobstructed(4, withOverlay));

    EXPECT_EQ(WindowStackingOrder(list).frontmostWindowIdentifier(503),
              std::optional<WindowNumber>(3));
    EXPECT_EQ(WindowStackingOrder(list).frontmostWindowIdentifier(999), std::nullopt);
}

}  // namespace
}  // namespace vorsett
