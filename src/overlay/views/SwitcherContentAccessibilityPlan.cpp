#include "overlay/views/SwitcherContentAccessibilityPlan.h"

#include <algorithm>
#include <map>
#include <utility>

#include "overlay/views/ContentTexts.h"
#include "overlay/views/PreviewColumn.h"

namespace vorsett {

namespace {

// Frames of rows scrolled out of the list keep their place outside it, so an
// assistive client can tell where they would be.
Rect clippedToList(const Rect& frame, const Rect& listRect) {
    return frame.intersects(listRect) ? frame.intersection(listRect) : frame;
}

Rect unionOf(const Rect& a, const Rect& b) {
    const double x0 = std::min(a.minX(), b.minX());
    const double y0 = std::min(a.minY(), b.minY());
    const double x1 = std::max(a.maxX(), b.maxX());
    const double y1 = std::max(a.maxY(), b.maxY());
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string sectionElementLabel(const SwitchTargetSection& section) {
    // A group's title is displayed with dots between its parts; spoken, the
    // parts are separated by commas.
    return section.kind.isWindowTabs()
               ? replaced(sectionLabel(section), displaySeparator, spokenSeparator)
               : sectionLabel(section);
}

}  // namespace

SwitcherContentAccessibilityPlan makeAccessibilityPlan(const SwitcherContentViewModel& model,
                                                       const Rect& listRect) {
    SwitcherContentAccessibilityPlan plan;
    plan.showsRail = model.showsRail;

    const WindowListRowLayout layout = model.rowLayout(listRect);
    const std::int64_t count = static_cast<std::int64_t>(model.targets.size());
    const std::int64_t highlighted = model.highlightedIndex();
    const bool hasHighlight = model.highlightedTarget() != nullptr;

    for (const VisibleRow& laidOut : layout.allRows()) {
        const SwitchTarget& target = model.targets[static_cast<std::size_t>(laidOut.index)];
        const ApplicationTarget* application = targetApplication(target);
        AccessibleRowPlan row;
        row.index = laidOut.index;
        row.identity = targetIdentity(target);
        row.isButton =
            application != nullptr && application->source == ApplicationTargetSource::searchResult;
        row.label = accessibilityLabel(target, laidOut.index, false, count, false, &model);
        row.isHighlighted = hasHighlight && laidOut.index == highlighted;
        row.frame = clippedToList(laidOut.rect, listRect);
        plan.rows.push_back(std::move(row));
    }
    if (hasHighlight) {
        plan.selectedRow = highlighted;
    }

    // Headings by the row they stand before; a second section starting at
    // the same row is a fault of the sections and gets no element.
    std::vector<std::pair<std::int64_t, std::size_t>> starts;
    for (std::size_t i = 0; i < layout.sections.size(); ++i) {
        starts.emplace_back(layout.sections[i].startIndex, i);
    }
    std::map<std::int64_t, std::size_t> separators;
    indexSeparators(starts, separators);

    const std::int64_t rowCount = static_cast<std::int64_t>(plan.rows.size());
    for (std::int64_t i = 0; i < rowCount;) {
        const auto found = separators.find(i);
        if (found == separators.end()) {
            plan.list.push_back({AccessibleListEntry::Kind::row, static_cast<std::size_t>(i)});
            ++i;
            continue;
        }
        const SwitchTargetSection& section = layout.sections[found->second];
        const Rect heading = layout.headerFrame(section);
        AccessibleSectionPlan element;
        element.kind = section.kind;
        element.label = sectionElementLabel(section);
        const std::size_t position = plan.sections.size();

        if (section.kind.isWindowTabs() && section.count >= 1) {
            const std::int64_t end = std::min(i + section.count, rowCount);
            Rect frame = heading;
            for (std::int64_t r = i; r < end; ++r) {
                frame = unionOf(frame, layout.rowFrame(r));
            }
            frame = clippedToList(frame, listRect);
            element.isGroup = true;
            element.frame = frame;
            for (std::int64_t r = i; r < end; ++r) {
                AccessibleRowPlan& row = plan.rows[static_cast<std::size_t>(r)];
                row.group = position;
                row.frameInGroup =
                    Rect{row.frame.minX() - frame.minX(), frame.maxY() - row.frame.maxY(),
                         row.frame.width(), row.frame.height()};
                element.rows.push_back(r);
            }
            plan.sections.push_back(std::move(element));
            plan.list.push_back({AccessibleListEntry::Kind::section, position});
            i = end;
            continue;
        }
        element.frame = clippedToList(heading, listRect);
        plan.sections.push_back(std::move(element));
        plan.list.push_back({AccessibleListEntry::Kind::section, position});
        plan.list.push_back({AccessibleListEntry::Kind::row, static_cast<std::size_t>(i)});
        ++i;
    }

    const OverlayLayout overlay = model.overlayLayout();
    const Rect previewFrame = overlay.showsPreview ? overlay.previewFrame() : Rect{};
    if (model.showsPreviewColumn) {
        if (const SwitchTarget* target = model.highlightedTarget()) {
            plan.preview = AccessibleTextPlan{previewAccessibilityLabel(*target), previewFrame};
        }
    }
    if (const auto footer = makePreviewFooter(model, previewFrame)) {
        plan.previewStatus = AccessibleTextPlan{footer->text, footer->pillFrame};
    }
    return plan;
}

}  // namespace vorsett
