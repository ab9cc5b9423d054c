#include "control/DragResizeState.h"

#include "control/OverlayPlacement.h"

namespace vorsett {

void DragResizeState::begin(OverlayDrag::Session session) {
    cancelSettle();
    session_ = std::move(session);
    liveGeometry_.reset();
    dragging_ = true;
}

bool DragResizeState::follow(Size translation) {
    if (!session_) {
        return false;
    }
    liveGeometry_ = session_->geometry(translation);
    liveRowsHeight_ = session_->liveRowsHeight(translation);
    return true;
}

bool DragResizeState::isMoving() const {
    return session_ && session_->kind.kase == OverlayDrag::Kind::Case::move;
}

void DragResizeState::end() {
    session_.reset();
    liveGeometry_.reset();
    dragging_ = false;
    cancelSettle();
    for (const auto& guide : guides_) {
        guide->orderOut();
    }
}

void DragResizeState::startSettle(std::shared_ptr<PanelDisplayLink> link, double startHeight,
                                  double targetHeight, double now) {
    if (settle_) {
        settle_->link->invalidate();
    }
    settle_ = RowsHeightSettle{std::move(link), startHeight, targetHeight, now};
    liveRowsHeight_ = startHeight;
}

DragResizeState::SettleStep DragResizeState::settleFrame(double now) {
    if (!settle_) {
        return SettleStep::none;
    }
    const double t = (now - settle_->startTime) / OverlayPlacement::rowsHeightSettleDuration;
    if (t < 1) {
        liveRowsHeight_ =
            OverlayPlacement::settledRowsHeight(settle_->startHeight, settle_->targetHeight, t);
        return SettleStep::running;
    }
    cancelSettle();
    return SettleStep::finished;
}

void DragResizeState::cancelSettle() {
    if (settle_) {
        settle_->link->invalidate();
    }
    settle_.reset();
    liveRowsHeight_.reset();
}

void DragResizeState::showGuides(PanelSurfaceFactory& factory,
                                 const std::vector<std::shared_ptr<PanelSurface>>& surfaces,
                                 bool centered) {
    while (guides_.size() < surfaces.size()) {
        guides_.push_back(factory.makeMoveGuide());
    }
    for (std::size_t index = 0; index < guides_.size(); ++index) {
        std::optional<Screen> screen;
        if (index < surfaces.size()) {
            screen = surfaces[index]->screen();
        }
        if (screen) {
            guides_[index]->show(*screen, surfaces[index]->frame(), centered);
        } else {
            guides_[index]->orderOut();
        }
    }
}

}  // namespace vorsett
