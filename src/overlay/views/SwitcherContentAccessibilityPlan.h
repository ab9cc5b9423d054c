#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "overlay/views/SwitcherContentViewModel.h"
#include "platform/Geometry.h"
#include "switching/SwitchModel.h"
#include "switching/SwitchTargetSection.h"

namespace vorsett {

// The element of one list row, as the synthetic accessibility tree shows it.
struct AccessibleRowPlan {
    std::int64_t index = 0;
    // The key under which the row's element is kept across rebuilds.
    SwitchTargetIdentity identity;
    // An application found by search is a button; every other row is a row.
    bool isButton = false;
    std::string label;
    // Selected and focused: the row is the highlighted one.
    bool isHighlighted = false;
    // In the list view's coordinates, clipped to the list when it meets it.
    Rect frame;
    // The position in `sections` of the tab group that holds the row.
    std::optional<std::size_t> group;
    // Inside a group: the frame measured from the group's bottom-left corner,
    // y upward.
    Rect frameInGroup;

    friend bool operator==(const AccessibleRowPlan&, const AccessibleRowPlan&) = default;
};

// The element of a section: a heading before its rows, or a group around
// the rows of a window's tabs.
struct AccessibleSectionPlan {
    // The key under which the section's element is kept across rebuilds.
    SwitchTargetSectionKind kind;
    bool isGroup = false;
    std::string label;
    // In the list view's coordinates, clipped to the list when it meets it.
    Rect frame;
    // A group's rows, in order.
    std::vector<std::int64_t> rows;

    friend bool operator==(const AccessibleSectionPlan&, const AccessibleSectionPlan&) = default;
};

struct AccessibleListEntry {
    enum class Kind { row, section };
    Kind kind = Kind::row;
    // The row index, or the position in `sections`.
    std::size_t position = 0;

    friend bool operator==(const AccessibleListEntry&, const AccessibleListEntry&) = default;
};

struct AccessibleTextPlan {
    std::string label;
    Rect frame;

    friend bool operator==(const AccessibleTextPlan&, const AccessibleTextPlan&) = default;
};

// What the list view's accessibility tree holds for one model. The view's
// children are, in order: the chrome bar's elements; the rail when
// `showsRail`; `list`; the chrome header's elements; `preview`;
// `previewStatus`.
struct SwitcherContentAccessibilityPlan {
    // Every row, in row order, scrolled out of the list or not.
    std::vector<AccessibleRowPlan> rows;
    std::vector<AccessibleSectionPlan> sections;
    // Rows, headings and groups in list order; a group's rows are inside it,
    // not here.
    std::vector<AccessibleListEntry> list;
    bool showsRail = false;
    // The highlighted target's preview image.
    std::optional<AccessibleTextPlan> preview;
    // The text of the preview footer's pill.
    std::optional<AccessibleTextPlan> previewStatus;
    // The selected child: the highlighted row.
    std::optional<std::int64_t> selectedRow;
};

// The tree of `model` with the list at `listRect`.
SwitcherContentAccessibilityPlan makeAccessibilityPlan(const SwitcherContentViewModel& model,
                                                       const Rect& listRect);

}  // namespace vorsett
