#include "control/PanelSet.h"

#include <algorithm>
#include <cassert>

#include "platform/Confinement.h"

namespace vorsett {

PanelSet::PanelSet(std::shared_ptr<PanelSurface> primary, double releaseDelay)
    : primary_(std::move(primary)), releaseDelay_(releaseDelay) {
    assert(primary_ && "the primary panel always exists");
}

PanelSet::~PanelSet() {
    cancelPendingRelease();
}

std::vector<std::shared_ptr<PanelSurface>> PanelSet::presented() const {
    std::vector<std::shared_ptr<PanelSurface>> surfaces{primary_};
    surfaces.insert(surfaces.end(), presentedAdditional_.begin(), presentedAdditional_.end());
    return surfaces;
}

bool PanelSet::presents(std::int64_t windowNumber) const {
    const std::vector<std::shared_ptr<PanelSurface>> surfaces = presented();
    return std::any_of(surfaces.begin(), surfaces.end(), [&](const auto& surface) {
        return surface->windowNumber() == windowNumber;
    });
}

std::vector<std::uint32_t> PanelSet::keptDisplays() const {
    std::vector<std::uint32_t> displays;
    for (const auto& [display, surface] : additional_) {
        displays.push_back(display);
    }
    return displays;
}

std::shared_ptr<PanelSurface> PanelSet::kept(std::uint32_t display) const {
    auto found = additional_.find(display);
    return found == additional_.end() ? nullptr : found->second;
}

std::shared_ptr<PanelSurface> PanelSet::take(std::uint32_t display) {
    auto found = additional_.find(display);
    if (found == additional_.end()) {
        return nullptr;
    }
    std::shared_ptr<PanelSurface> surface = std::move(found->second);
    additional_.erase(found);
    return surface;
}

void PanelSet::keep(std::uint32_t display, std::shared_ptr<PanelSurface> surface) {
    assert(surface != primary_ && "the primary panel is never kept for another display");
    additional_[display] = std::move(surface);
}

void PanelSet::keepOnly(const std::set<std::uint32_t>& attached) {
    std::erase_if(additional_, [&](const auto& entry) { return !attached.contains(entry.first); });
}

void PanelSet::withdrawAdditional() {
    VORSETT_ASSERT_MAIN_QUEUE();
    for (const auto& [display, surface] : additional_) {
        surface->orderOut();
    }
    presentedAdditional_.clear();
}

void PanelSet::present(std::shared_ptr<PanelSurface> surface) {
    assert(surface != primary_ && "the primary panel is presented first already");
    presentedAdditional_.push_back(std::move(surface));
}

void PanelSet::hideAll() {
    VORSETT_ASSERT_MAIN_QUEUE();
    primary_->orderOut();
    primary_->reset();
    for (const auto& surface : presentedAdditional_) {
        surface->orderOut();
        surface->reset();
    }
    presentedAdditional_.clear();
}

void PanelSet::orderOutHidden() {
    VORSETT_ASSERT_MAIN_QUEUE();
    for (const auto& [display, surface] : additional_) {
        if (std::find(presentedAdditional_.begin(), presentedAdditional_.end(), surface) ==
            presentedAdditional_.end()) {
            surface->orderOut();
        }
    }
}

void PanelSet::cancelPendingRelease() {
    if (pendingRelease_) {
        pendingRelease_->cancel();
        pendingRelease_.reset();
    }
}

void PanelSet::scheduleRelease(std::function<bool()> stillNeeded) {
    VORSETT_ASSERT_MAIN_QUEUE();
    if (pendingRelease_) {
        pendingRelease_->cancel();
    }
    pendingRelease_ = std::make_shared<WorkItem>([this, stillNeeded = std::move(stillNeeded)] {
        VORSETT_ASSERT_MAIN_QUEUE();
        pendingRelease_.reset();
        if (!stillNeeded || !stillNeeded()) {
            additional_.clear();
        }
    });
    runtime().mainQueue()->asyncAfter(releaseDelay_, pendingRelease_);
}

}  // namespace vorsett
