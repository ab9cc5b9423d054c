#pragma once

#include <optional>
#include <string>
#include <vector>

#include "overlay/theme/OverlayAppearanceEnvironment.h"
#include "overlay/views/SwitcherContentViewModel.h"
#include "platform/Geometry.h"

namespace vorsett {

// What a new model changes against the one the list view shows, so that an
// apply does only the work the difference calls for.
struct ContentChange {
    // Same rows (selection, hover and scroll aside).
    bool listUnchanged = false;
    // Same rows, environment and scroll offset: only rows and the preview
    // need redrawing.
    bool scrollUnchanged = false;
    // Same rows, scope path and density: the row texts can be kept.
    bool rowsKept = false;
};

ContentChange contentChange(const SwitcherContentViewModel* previous,
                            const SwitcherContentViewModel& next, bool environmentUnchanged);

// Whether two rendering environments draw alike.
bool sameEnvironment(const OverlayAppearanceEnvironment& a, const OverlayAppearanceEnvironment& b);

// A keyboard move or a change of scope re-anchors pointer activation, so
// a pointer resting over the list does not steal the highlight.
bool reanchorsPointer(const SwitcherContentViewModel* previous,
                      const SwitcherContentViewModel& next);

// Whether the list's spoken value changed: another highlighted target, or
// another number of targets.
bool accessibilityValueChanged(const SwitcherContentViewModel* previous,
                               const SwitcherContentViewModel& next);

// The list's spoken value: the highlighted target, or the empty list's title.
std::string listAccessibilityValue(const SwitcherContentViewModel& model);

// The areas to redraw: the whole view, or only the rows whose selection or
// hover changed (with the connector to the sheet in the mist theme) and the
// preview.
struct ContentInvalidation {
    bool wholeView = false;
    std::vector<Rect> rects;

    friend bool operator==(const ContentInvalidation&, const ContentInvalidation&) = default;
};
ContentInvalidation contentInvalidation(const SwitcherContentViewModel* previous,
                                        const SwitcherContentViewModel& next, bool scrollUnchanged,
                                        const Rect& bounds);

}  // namespace vorsett
