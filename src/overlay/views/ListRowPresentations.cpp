#include "overlay/views/ListRowPresentations.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "overlay/views/ListRowGeometry.h"
#include "overlay/views/WindowStatusPresentation.h"

namespace vorsett {

namespace {

// The count label is measured without its arrows, as the row draws them as
// a separate mark.
std::string withoutArrows(std::string text) {
    for (const std::string mark : {" ›", " →"}) {
        std::size_t at;
        while ((at = text.find(mark)) != std::string::npos) {
            text.erase(at, mark.size());
        }
    }
    return text;
}

}  // namespace

void ListRowPresentations::rebuild(const SwitcherContentViewModel& model) {
    rowContexts_.clear();
    if (model.density == Density::comfortable) {
        contextColumnWidth_ = 0;
        return;
    }
    for (const auto& target : model.targets) {
        if (const WindowModel* window = targetWindow(target)) {
            rowContexts_.push_back(windowRowPresentation(*window, model).context);
        } else {
            const ApplicationTarget& application = *targetApplication(target);
            rowContexts_.push_back(application.source ==
                                           ApplicationTargetSource::runningWithoutWindows
                                       ? application.application.name
                                       : std::string());
        }
    }
    const double available = model.geometry.listWidth + (model.showsPreviewColumn ? 0 : 100);
    // Many rows share a context (every window of one application names it),
    // and measuring text is the costly part with a thousand rows: each text
    // is measured once.
    double widest = 0;
    std::unordered_set<std::string_view> measured;
    for (const auto& context : rowContexts_) {
        if (!context.empty() && measured.insert(context).second) {
            widest = std::max(widest, roundedTextWidth(context, ListRowFonts::body()));
        }
    }
    // The context column never takes more than 35 % of the list.
    contextColumnWidth_ = std::min(0.35 * available, widest + 4);
}

bool ListRowPresentations::updateVisibleRows(const SwitcherContentViewModel& model,
                                             const Rect& bounds, double shortcutColumnWidth) {
    const Rect list = model.overlayLayout().listFrame();
    const Rect clip = list.intersection(bounds);
    const VisibleListItems items = model.visibleRows(clip, list);
    listRect_ = list;
    visibleRows_.clear();
    for (const auto& row : items.rows) {
        const Rect visible = row.rect.intersection(clip);
        if (visible.height() > 0) {
            visibleRows_.push_back({visible, row.index});
        }
    }
    std::vector<StatusToolTip> toolTips;
    // With the preview column the rows draw no state symbols.
    if (!model.showsPreviewColumn) {
        for (const auto& row : items.rows) {
            if (auto toolTip =
                    statusToolTip(row.index, model, row.rect, list, shortcutColumnWidth)) {
                toolTips.push_back(*toolTip);
            }
        }
    }
    if (toolTips == statusToolTips_) {
        return false;
    }
    statusToolTips_ = std::move(toolTips);
    return true;
}

std::optional<StatusToolTip> ListRowPresentations::statusToolTip(
    std::int64_t index, const SwitcherContentViewModel& model, const Rect& frame,
    const Rect& listRect, double shortcutColumnWidth) const {
    if (index < 0 || index >= static_cast<std::int64_t>(model.targets.size())) {
        return std::nullopt;
    }
    const SwitchTarget& target = model.targets[static_cast<std::size_t>(index)];
    const WindowModel* window = targetWindow(target);
    const ApplicationTarget* application = targetApplication(target);
    const auto states = WindowStatusPresentation::presentations(
        window != nullptr ? window->state : application->application.state);
    if (states.empty()) {
        return std::nullopt;
    }
    RowTextLayoutInput input;
    input.rowFrame = frame;
    input.indent = model.showsGroupedScopeTree ? 14 : 0;
    input.trailingWidth = std::max(shortcutColumnWidth, 0.0);
    std::string context;
    std::string title;
    if (window != nullptr) {
        WindowRowPresentation presentation = windowRowPresentation(*window, model);
        context = presentation.context;
        input.countText = withoutArrows(presentation.count);
        input.keepsContextWhole = presentation.keepsContextWhole;
        title = window->displayTitle();
    } else {
        if (application->source == ApplicationTargetSource::runningWithoutWindows) {
            context = application->application.name;
        }
        title = application->application.name;
    }
    input.reservesDisclosure = model.hasChildren(target);
    input.titleWidth = roundedTextWidth(title, ListRowFonts::title());
    input.contextWidth = roundedTextWidth(context, ListRowFonts::body());
    input.contextIsEmpty = context.empty();
    input.isComfortable = model.density == Density::comfortable;
    input.contextColumnWidth = contextColumnWidth_;
    input.stateCount = static_cast<int>(states.size());
    const RowTextLayout layout = rowTextLayout(input);
    if (!layout.stripFrame || !layout.stripFrame->intersects(listRect)) {
        return std::nullopt;
    }
    return StatusToolTip{layout.stripFrame->intersection(listRect), spokenStates(states)};
}

}  // namespace vorsett
