#include "overlay/views/PreviewColumn.h"

#include <algorithm>
#include <cmath>

#include "overlay/views/ListRowGeometry.h"
#include "platform/Strings.h"

namespace vorsett {

namespace {

struct FooterEntry {
    const char* key;
    const char* symbol;
    const char* fallback;
};

FooterEntry footerEntry(PreviewFooterState state) {
    switch (state) {
        case PreviewFooterState::savedPreview:
            return {"footer_saved_preview", "archivebox", nullptr};
        case PreviewFooterState::unavailable:
            return {"preview_unavailable", "photo.badge.exclamationmark",
                    "exclamationmark.triangle"};
        case PreviewFooterState::afterVisit:
            return {"preview_after_visit", "eye", nullptr};
        case PreviewFooterState::screenTimeLimited:
            return {"preview_screen_time", "hourglass", nullptr};
    }
    return {"preview_unavailable", "photo.badge.exclamationmark", "exclamationmark.triangle"};
}

// The age pill's symbol, whatever the age.
constexpr const char* snapshotAgeSymbol = "clock.arrow.circlepath";

}  // namespace

std::vector<std::string> previewFooterSymbolNames() {
    std::vector<std::string> names;
    for (PreviewFooterState state :
         {PreviewFooterState::savedPreview, PreviewFooterState::unavailable,
          PreviewFooterState::afterVisit, PreviewFooterState::screenTimeLimited}) {
        const FooterEntry entry = footerEntry(state);
        names.emplace_back(entry.symbol);
        if (entry.fallback != nullptr) {
            names.emplace_back(entry.fallback);
        }
    }
    names.emplace_back(snapshotAgeSymbol);
    return names;
}

std::optional<PreviewStatusPresentation> makePreviewFooter(const SwitcherContentViewModel& model,
                                                           const Rect& preview) {
    const SwitchTarget* target = model.highlightedTarget();
    if (!model.showsPreviewColumn || target == nullptr || targetWindow(*target) == nullptr) {
        return std::nullopt;
    }
    PreviewStatusPresentation pill;
    if (model.previewFooterState) {
        const FooterEntry entry = footerEntry(*model.previewFooterState);
        pill.text = localizedString(entry.key);
        pill.symbolName = entry.symbol;
        if (entry.fallback != nullptr) {
            pill.fallbackSymbolName = entry.fallback;
        }
    } else {
        if (!model.previewImage || !model.previewSnapshotAge) {
            return std::nullopt;
        }
        const double age = *model.previewSnapshotAge;
        if (age < 60) {
            pill.text = localizedString("preview_snapshot_recent");
        } else if (age < 3600) {
            pill.text =
                localizedFormat("snapshot_age_minutes", static_cast<std::int64_t>(age / 60));
        } else {
            pill.text =
                localizedFormat("snapshot_age_hours", static_cast<std::int64_t>(age / 3600));
        }
        pill.symbolName = snapshotAgeSymbol;
    }
    const double textWidth = roundedTextWidth(pill.text, previewFooterFont());
    // A preview narrower than its margins gets an empty pill, not one of
    // negative width.
    const double width = std::max(std::min(textWidth + 38, preview.width() - 16), 0.0);
    pill.pillFrame = {preview.midX() - width / 2, preview.maxY() - 26, width, 24};
    pill.glyphFrame = {pill.pillFrame.minX() + 10, pill.pillFrame.midY() - 6, 12, 12};
    pill.textFrame = {pill.glyphFrame.maxX() + 6, pill.pillFrame.minY(),
                      std::max(0.0, pill.pillFrame.maxX() - 10 - pill.glyphFrame.maxX() - 6), 24};
    return pill;
}

std::optional<Rect> previewInvalidationRect(const SwitcherContentViewModel* previous,
                                            const SwitcherContentViewModel& next,
                                            const Rect& previewRect) {
    if (!next.showsPreviewColumn) {
        return std::nullopt;
    }
    if (previous != nullptr && previous->selectedIndex == next.selectedIndex &&
        previous->hoveredIndex == next.hoveredIndex &&
        previous->previewImage == next.previewImage &&
        previous->previewsEnabled == next.previewsEnabled &&
        previous->previewFooterState == next.previewFooterState &&
        previous->previewSnapshotAge == next.previewSnapshotAge) {
        return std::nullopt;
    }
    return previewRect.insetBy(-8, -8);
}

Rect aspectFitRect(Size size, const Rect& rect) {
    if (!(size.width > 0) || !(size.height > 0)) {
        return rect;
    }
    const double scale = std::min(rect.width() / size.width, rect.height() / size.height);
    const double w = size.width * scale;
    const double h = size.height * scale;
    return {rect.midX() - w / 2, rect.midY() - h / 2, w, h};
}

Rect previewContentRect(const Rect& region) {
    return {region.minX(), region.minY() + 20, region.width(), std::max(0.0, region.height() - 54)};
}

Rect previewImageFrame(const SwitcherContentViewModel& model) {
    if (!model.showsPreviewColumn || model.targets.empty() || !model.previewImage) {
        return {};
    }
    const Size size = model.previewImage->size();
    const Rect region = previewContentRect(model.overlayLayout().previewRegionFrame());
    const Rect fitted = aspectFitRect(size, region);
    // A window smaller than the preview is shown at its own size, centred:
    // enlarged, it would only be blurred.
    if (size.width > 0 && size.height > 0 && fitted.width() > size.width) {
        return {region.midX() - size.width / 2, region.midY() - size.height / 2, size.width,
                size.height};
    }
    return fitted;
}

std::optional<IconHandle> headerGhostIcon(const SwitcherContentViewModel& model) {
    if (!model.headerPresentation || !model.headerPresentation->offersOpen()) {
        return std::nullopt;
    }
    const WindowModel* window = model.highlightedWindow();
    if (window == nullptr) {
        return std::nullopt;
    }
    return window->applicationIcon;
}

}  // namespace vorsett
