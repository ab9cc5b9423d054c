#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "control/PanelSurface.h"
#include "platform/Runtime.h"

namespace vorsett {

// The overlay's event monitors on the Qt host, from Qt's application events:
//
// - a mouse-down in this application is seen by an application-wide event
//   filter, with the window it lands in;
// - Qt sees nothing of other applications, so a mouse-down elsewhere is
//   taken from its effect: the application stops being the active one (the
//   overlay's panel is key while a monitor matters);
// - pointer movement in this application is seen by the filter, movement
//   elsewhere by polling the pointer's position on the main queue;
// - a window resigning key status is a change of Qt's focus window away from
//   a window that had it.
//
// Handlers run on the main queue, one turn after the event, and never after
// their monitor was removed. Make and use it on the GUI thread, which runs
// the main queue.
class QtOverlayEventMonitors final : public QObject, public OverlayEventMonitors {
  public:
    // How often the pointer is read while a monitor of its movement in other
    // applications exists.
    static constexpr double pointerPollInterval = 0.05;

    QtOverlayEventMonitors();
    ~QtOverlayEventMonitors() override;

    Token addGlobalMouseDownMonitor(std::function<void()> handler) override;
    Token addLocalMouseDownMonitor(std::function<void(std::int64_t)> handler) override;
    Token addGlobalPointerMoveMonitor(std::function<void()> handler) override;
    Token addLocalPointerMoveMonitor(std::function<void()> handler) override;
    Token addResignKeyObserver(std::function<void()> handler) override;
    Token addBecomeKeyObserver(std::function<void()> handler) override;
    void remove(Token token) override;

    std::int64_t keyWindowNumber() const override;
    std::optional<Point> pointerLocation() const override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    enum class Kind {
        globalMouseDown,
        localMouseDown,
        globalPointerMove,
        localPointerMove,
        resignKey,
        becomeKey
    };
    struct Monitor {
        Kind kind;
        std::function<void()> handler;
        std::function<void(std::int64_t)> windowHandler;
    };

    Token add(Monitor monitor);
    // Runs the handlers of `kind` on the main queue, skipping those removed
    // in the meantime.
    void dispatch(Kind kind, std::int64_t windowNumber = 0);
    void applicationStateChanged(Qt::ApplicationState state);
    void focusWindowChanged(QWindow* window);
    void pollPointer();
    void updatePointerPolling();
    bool has(Kind kind) const;

    std::map<Token, Monitor> monitors_;
    Token nextToken_ = 1;
    QPointer<QWindow> focusWindow_;
    std::optional<Point> lastPolledPointer_;
    std::shared_ptr<RepeatingTimer> pointerPoll_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace vorsett
