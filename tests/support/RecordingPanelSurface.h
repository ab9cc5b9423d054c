#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "control/PanelSurface.h"
#include "platform/Screens.h"

namespace vorsett::test {

// A display link the test fires by hand.
class ManualDisplayLink final : public PanelDisplayLink {
  public:
    explicit ManualDisplayLink(std::function<void()> onFrame) : onFrame_(std::move(onFrame)) {}
    void invalidate() override { valid_ = false; }
    bool isValid() const { return valid_; }
    // One presented frame; nothing once invalidated.
    void fire() {
        if (valid_ && onFrame_) {
            auto callback = onFrame_;
            callback();
        }
    }

  private:
    std::function<void()> onFrame_;
    bool valid_ = true;
};

// A panel surface that keeps what the controller did to it and lets the test
// play the content view's part through the callbacks the controller set.
class RecordingPanelSurface final : public PanelSurface {
  public:
    RecordingPanelSurface(std::shared_ptr<Screens> screens, bool comfortable, Size contentSize,
                          std::int64_t windowNumber)
        : comfortable(comfortable),
          screens_(std::move(screens)),
          frame_{0, 0, contentSize.width, contentSize.height},
          windowNumber_(windowNumber) {}

    // A window system that grants the focus some time after it is asked
    // for: from here on the panel is key only once the test calls
    // `grantKey`.
    void deferKey() {
        keyArrivesLater_ = true;
        key_ = false;
    }
    void grantKey() { key_ = visible_; }

    // ---- What happened ----
    const bool comfortable;
    std::vector<std::string> events;
    std::vector<SwitcherContentViewModel> appliedModels;
    std::vector<bool> appliedAsPrimary;
    int resetCount = 0;
    int searchFieldResetCount = 0;
    int focusSearchFieldCount = 0;
    int firstResponderCount = 0;
    int washRedrawCount = 0;
    std::optional<OverlayTheme> washTheme;
    std::optional<OverlayAppearanceEnvironment> washEnvironment;
    std::optional<std::optional<AppSettings::OverlayAppearance>> appearance;
    std::optional<OverlayRailSnapshot> rootRailSnapshot;
    std::optional<OverlayPointerActivation> pointerActivation;
    std::vector<std::shared_ptr<ManualDisplayLink>> displayLinks;
    bool searchEditing = false;
    bool handlesSearchKeys = true;
    std::vector<KeyEvent> searchKeys;
    // What `makeRailSnapshot` answers.
    std::optional<OverlayRailSnapshot> railSnapshot;

    const SwitcherContentViewModel* lastModel() const {
        return appliedModels.empty() ? nullptr : &appliedModels.back();
    }
    std::vector<std::string> take() {
        auto taken = std::move(events);
        events.clear();
        return taken;
    }

    // ---- The panel ----
    Rect frame() const override { return frame_; }
    void setFrame(const Rect& frame) override {
        frame_ = frame;
        events.push_back("setFrame");
    }
    std::optional<Screen> screen() const override {
        if (!screens_) {
            return std::nullopt;
        }
        std::optional<Screen> best;
        double bestArea = 0;
        for (const Screen& screen : screens_->screens()) {
            const double left = std::max(frame_.minX(), screen.frame.minX());
            const double right = std::min(frame_.maxX(), screen.frame.maxX());
            const double bottom = std::max(frame_.minY(), screen.frame.minY());
            const double top = std::min(frame_.maxY(), screen.frame.maxY());
            const double area = std::max(0.0, right - left) * std::max(0.0, top - bottom);
            if (area > bestArea) {
                bestArea = area;
                best = screen;
            }
        }
        return best;
    }
    void orderFrontRegardless() override {
        visible_ = true;
        events.push_back("orderFront");
    }
    void orderOut() override {
        visible_ = false;
        key_ = false;
        events.push_back("orderOut");
    }
    bool isVisible() const override { return visible_; }
    void makeKeyWindow() override {
        key_ = !keyArrivesLater_;
        events.push_back("makeKey");
    }
    bool isKeyWindow() const override { return key_; }
    void makeContentViewFirstResponder() override {
        firstResponderCount += 1;
        searchEditing = false;
        events.push_back("contentFirstResponder");
    }
    std::int64_t windowNumber() const override { return windowNumber_; }
    void setAlpha(double alpha) override { alpha_ = alpha; }
    double alpha() const override { return alpha_; }
    void setIgnoresMouseEvents(bool ignores) override { ignoresMouseEvents = ignores; }
    void setAppearance(std::optional<AppSettings::OverlayAppearance> value) override {
        appearance = value;
    }
    void displayIfNeeded() override { events.push_back("displayIfNeeded"); }
    std::shared_ptr<PanelDisplayLink> makeDisplayLink(std::function<void()> onFrame) override {
        if (!screen()) {
            return nullptr;
        }
        auto link = std::make_shared<ManualDisplayLink>(std::move(onFrame));
        displayLinks.push_back(link);
        return link;
    }
    bool ignoresMouseEvents = false;

    // ---- The backdrop ----
    void setWashTheme(OverlayTheme theme) override { washTheme = theme; }
    void setWashEnvironment(const std::optional<OverlayAppearanceEnvironment>& value) override {
        washEnvironment = value;
    }
    void redrawWash() override { washRedrawCount += 1; }

    // ---- The content view ----
    void apply(std::shared_ptr<const SwitcherContentViewModel> model,
               bool isPrimaryPanel) override {
        appliedModels.push_back(*model);
        appliedAsPrimary.push_back(isPrimaryPanel);
    }
    // As the content view does, forgets the rail kept for a scope too.
    void reset() override {
        resetCount += 1;
        rootRailSnapshot.reset();
        events.push_back("reset");
    }
    void setNeedsDisplay() override { events.push_back("setNeedsDisplay"); }
    void resetSearchField() override { searchFieldResetCount += 1; }
    void focusSearchField() override {
        focusSearchFieldCount += 1;
        searchEditing = true;
        events.push_back("focusSearchField");
    }
    bool searchFieldIsEditing() const override { return searchEditing; }
    bool handleSearchKeyDown(const KeyEvent& event) override {
        searchKeys.push_back(event);
        return handlesSearchKeys;
    }
    std::optional<OverlayRailSnapshot> makeRailSnapshot() override { return railSnapshot; }
    void setRootRailSnapshot(const std::optional<OverlayRailSnapshot>& snapshot) override {
        rootRailSnapshot = snapshot;
    }
    void setPointerActivation(const OverlayPointerActivation& activation) override {
        pointerActivation = activation;
    }

    // ---- Callbacks, as the controller set them ----
    std::function<void(std::optional<std::int64_t>)> hoverDidChange;
    std::function<void(std::int64_t)> windowDidClick;
    std::function<void(std::int64_t)> rootTargetDidClick;
    std::function<void(double)> scrollDidMove;
    std::function<void(std::int64_t)> rowScrollToVisibleDidRequest;
    std::function<void(Rect)> menuDidClick;
    // Where the menu button is, in screen coordinates.
    Rect menuButtonFrame{600, 700, 30, 30};
    std::function<void(std::string)> searchDidChange;
    std::function<void()> searchClearDidRequest;
    std::function<void()> searchDidRequest;
    std::function<void()> searchScopeRemovalDidRequest;
    std::function<void()> cancelDidRequest;
    std::function<void()> searchConfirmDidRequest;
    std::function<void()> rowsDidRequest;
    std::function<void()> showApplicationWindowsDidRequest;
    std::function<void()> showAllApplicationsDidRequest;
    std::function<void(OverlayDrag::Kind)> overlayDragDidBegin;
    std::function<void(Size)> overlayDragDidChange;
    std::function<void()> overlayDragDidEnd;
    std::function<void(OverlayDrag::Kind)> overlayDoubleClickDidRequest;

    void setHoverDidChange(std::function<void(std::optional<std::int64_t>)> f) override {
        hoverDidChange = std::move(f);
    }
    void setWindowDidClick(std::function<void(std::int64_t)> f) override {
        windowDidClick = std::move(f);
    }
    void setRootTargetDidClick(std::function<void(std::int64_t)> f) override {
        rootTargetDidClick = std::move(f);
    }
    void setScrollDidMove(std::function<void(double)> f) override { scrollDidMove = std::move(f); }
    void setRowScrollToVisibleDidRequest(std::function<void(std::int64_t)> f) override {
        rowScrollToVisibleDidRequest = std::move(f);
    }
    void setMenuDidClick(std::function<void(Rect)> f) override { menuDidClick = std::move(f); }
    void requestMenu() override {
        events.push_back("requestMenu");
        if (menuDidClick && visible_) {
            menuDidClick(menuButtonFrame);
        }
    }
    void setSearchDidChange(std::function<void(std::string)> f) override {
        searchDidChange = std::move(f);
    }
    void setSearchClearDidRequest(std::function<void()> f) override {
        searchClearDidRequest = std::move(f);
    }
    void setSearchDidRequest(std::function<void()> f) override { searchDidRequest = std::move(f); }
    void setSearchScopeRemovalDidRequest(std::function<void()> f) override {
        searchScopeRemovalDidRequest = std::move(f);
    }
    void setCancelDidRequest(std::function<void()> f) override { cancelDidRequest = std::move(f); }
    void setSearchConfirmDidRequest(std::function<void()> f) override {
        searchConfirmDidRequest = std::move(f);
    }
    void setRowsDidRequest(std::function<void()> f) override { rowsDidRequest = std::move(f); }
    void setShowApplicationWindowsDidRequest(std::function<void()> f) override {
        showApplicationWindowsDidRequest = std::move(f);
    }
    void setShowAllApplicationsDidRequest(std::function<void()> f) override {
        showAllApplicationsDidRequest = std::move(f);
    }
    void setOverlayDragDidBegin(std::function<void(OverlayDrag::Kind)> f) override {
        overlayDragDidBegin = std::move(f);
    }
    void setOverlayDragDidChange(std::function<void(Size)> f) override {
        overlayDragDidChange = std::move(f);
    }
    void setOverlayDragDidEnd(std::function<void()> f) override {
        overlayDragDidEnd = std::move(f);
    }
    void setOverlayDoubleClickDidRequest(std::function<void(OverlayDrag::Kind)> f) override {
        overlayDoubleClickDidRequest = std::move(f);
    }

  private:
    std::shared_ptr<Screens> screens_;
    Rect frame_;
    std::int64_t windowNumber_ = 0;
    bool visible_ = false;
    bool key_ = false;
    bool keyArrivesLater_ = false;
    double alpha_ = 1;
};

// A move guide that remembers whether it is shown.
class RecordingMoveGuide final : public OverlayMoveGuideWindow {
  public:
    void show(const Screen& screen, const Rect& panelFrame, bool isCentered) override {
        shownOn = screen;
        frame = panelFrame;
        centered = isCentered;
        visible = true;
    }
    void orderOut() override { visible = false; }

    std::optional<Screen> shownOn;
    Rect frame;
    bool centered = false;
    bool visible = false;
};

// A menu whose pop-up runs what the test asks while it is "open".
class RecordingMenu final : public OverlayMenu {
  public:
    std::function<void()> popUp(Point location) override {
        poppedUpAt.push_back(location);
        isOpen = true;
        if (whileOpen) {
            whileOpen();
        }
        isOpen = false;
        return chosen;
    }
    void cancelTracking() override { cancelCount += 1; }

    std::vector<Point> poppedUpAt;
    std::function<void()> whileOpen;
    // The action of the item the user chose, handed back when the menu closes.
    std::function<void()> chosen;
    bool isOpen = false;
    int cancelCount = 0;
};

// Makes recording surfaces and keeps every one it made, in order.
class RecordingSurfaceFactory final : public PanelSurfaceFactory {
  public:
    explicit RecordingSurfaceFactory(std::shared_ptr<Screens> screens)
        : screens_(std::move(screens)) {}

    std::shared_ptr<PanelSurface> makePanelSurface(bool comfortable, Size contentSize) override {
        auto surface = std::make_shared<RecordingPanelSurface>(
            screens_, comfortable, contentSize, static_cast<std::int64_t>(1000 + made.size()));
        made.push_back(surface);
        return surface;
    }
    std::shared_ptr<OverlayMoveGuideWindow> makeMoveGuide() override {
        auto guide = std::make_shared<RecordingMoveGuide>();
        guides.push_back(guide);
        return guide;
    }

    // The surfaces made so far that are still alive, in the order made.
    std::vector<std::shared_ptr<RecordingPanelSurface>> alive() const {
        std::vector<std::shared_ptr<RecordingPanelSurface>> result;
        for (const auto& weak : made) {
            if (auto strong = weak.lock()) {
                result.push_back(strong);
            }
        }
        return result;
    }

    std::vector<std::weak_ptr<RecordingPanelSurface>> made;
    std::vector<std::shared_ptr<RecordingMoveGuide>> guides;

  private:
    std::shared_ptr<Screens> screens_;
};

// Event monitors the test triggers by hand.
class ManualEventMonitors final : public OverlayEventMonitors {
  public:
    enum class Kind {
        globalMouseDown,
        localMouseDown,
        globalPointer,
        localPointer,
        resignKey,
        becomeKey
    };

    Token addGlobalMouseDownMonitor(std::function<void()> handler) override {
        return add(Kind::globalMouseDown, [handler](std::int64_t) { handler(); });
    }
    Token addLocalMouseDownMonitor(std::function<void(std::int64_t)> handler) override {
        return add(Kind::localMouseDown, std::move(handler));
    }
    Token addGlobalPointerMoveMonitor(std::function<void()> handler) override {
        return add(Kind::globalPointer, [handler](std::int64_t) { handler(); });
    }
    Token addLocalPointerMoveMonitor(std::function<void()> handler) override {
        return add(Kind::localPointer, [handler](std::int64_t) { handler(); });
    }
    Token addResignKeyObserver(std::function<void()> handler) override {
        return add(Kind::resignKey, [handler](std::int64_t) { handler(); });
    }
    Token addBecomeKeyObserver(std::function<void()> handler) override {
        return add(Kind::becomeKey, [handler](std::int64_t) { handler(); });
    }
    void remove(Token token) override { monitors_.erase(token); }
    std::int64_t keyWindowNumber() const override { return keyWindow; }
    std::optional<Point> pointerLocation() const override {
        ++pointerQueries;
        return pointer;
    }

    // How many monitors of a kind are installed.
    int count(Kind kind) const {
        int n = 0;
        for (const auto& [token, monitor] : monitors_) {
            n += monitor.kind == kind ? 1 : 0;
        }
        return n;
    }
    std::size_t installedCount() const { return monitors_.size(); }
    // Calls every monitor of a kind, oldest first.
    void trigger(Kind kind, std::int64_t windowNumber = 0) {
        std::vector<std::function<void(std::int64_t)>> handlers;
        for (const auto& [token, monitor] : monitors_) {
            if (monitor.kind == kind) {
                handlers.push_back(monitor.handler);
            }
        }
        for (auto& handler : handlers) {
            handler(windowNumber);
        }
    }

    std::int64_t keyWindow = 0;
    std::optional<Point> pointer;
    // How many times the pointer location was asked for.
    mutable int pointerQueries = 0;

  private:
    struct Monitor {
        Kind kind;
        std::function<void(std::int64_t)> handler;
    };
    Token add(Kind kind, std::function<void(std::int64_t)> handler) {
        const Token token = ++nextToken_;
        monitors_.emplace(token, Monitor{kind, std::move(handler)});
        return token;
    }

    std::map<Token, Monitor> monitors_;
    Token nextToken_ = 0;
};

}  // namespace vorsett::test
