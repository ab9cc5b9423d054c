#include "control/ui/QtOverlayEventMonitors.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <vector>

#include "platform/Confinement.h"
#include "platform/Screens.h"
#include "platform/qt/QtConversions.h"

namespace vorsett {

namespace {

std::int64_t numberOf(const QWindow* window) {
    return window != nullptr ? static_cast<std::int64_t>(window->winId()) : 0;
}

}  // namespace

QtOverlayEventMonitors::QtOverlayEventMonitors() {
    focusWindow_ = QGuiApplication::focusWindow();
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &QtOverlayEventMonitors::applicationStateChanged);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
            &QtOverlayEventMonitors::focusWindowChanged);
    qGuiApp->installEventFilter(this);
}

QtOverlayEventMonitors::~QtOverlayEventMonitors() {
    *alive_ = false;
    if (pointerPoll_) {
        pointerPoll_->cancel();
    }
    if (qGuiApp != nullptr) {
        qGuiApp->removeEventFilter(this);
    }
}

OverlayEventMonitors::Token QtOverlayEventMonitors::add(Monitor monitor) {
    VORSETT_ASSERT_MAIN_QUEUE();
    const Token token = nextToken_++;
    monitors_.emplace(token, std::move(monitor));
    updatePointerPolling();
    return token;
}

OverlayEventMonitors::Token QtOverlayEventMonitors::addGlobalMouseDownMonitor(
    std::function<void()> handler) {
    return add(Monitor{Kind::globalMouseDown, std::move(handler), nullptr});
}

OverlayEventMonitors::Token QtOverlayEventMonitors::addLocalMouseDownMonitor(
    std::function<void(std::int64_t)> handler) {
    return add(Monitor{Kind::localMouseDown, nullptr, std::move(handler)});
}

OverlayEventMonitors::Token QtOverlayEventMonitors::addGlobalPointerMoveMonitor(
    std::function<void()> handler) {
    return add(Monitor{Kind::globalPointerMove, std::move(handler), nullptr});
}

OverlayEventMonitors::Token QtOverlayEventMonitors::addLocalPointerMoveMonitor(
    std::function<void()> handler) {
    return add(Monitor{Kind::localPointerMove, std::move(handler), nullptr});
}

OverlayEventMonitors::Token QtOverlayEventMonitors::addResignKeyObserver(
    std::function<void()> handler) {
    return add(Monitor{Kind::resignKey, std::move(handler), nullptr});
}

OverlayEventMonitors::Token QtOverlayEventMonitors::addBecomeKeyObserver(
    std::function<void()> handler) {
    return add(Monitor{Kind::becomeKey, std::move(handler), nullptr});
}

void QtOverlayEventMonitors::remove(Token token) {
    VORSETT_ASSERT_MAIN_QUEUE();
    monitors_.erase(token);
    updatePointerPolling();
}

std::int64_t QtOverlayEventMonitors::keyWindowNumber() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    return numberOf(QGuiApplication::focusWindow());
}

std::optional<Point> QtOverlayEventMonitors::pointerLocation() const {
    VORSETT_ASSERT_MAIN_QUEUE();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary == nullptr) {
        return std::nullopt;
    }
    return yUpFromTopDown(fromQt(QPointF(QCursor::pos())), fromQt(QRectF(primary->geometry())));
}

bool QtOverlayEventMonitors::has(Kind kind) const {
    for (const auto& [token, monitor] : monitors_) {
        if (monitor.kind == kind) {
            return true;
        }
    }
    return false;
}

void QtOverlayEventMonitors::dispatch(Kind kind, std::int64_t windowNumber) {
    std::vector<Token> tokens;
    for (const auto& [token, monitor] : monitors_) {
        if (monitor.kind == kind) {
            tokens.push_back(token);
        }
    }
    if (tokens.empty()) {
        return;
    }
    std::weak_ptr<bool> alive = alive_;
    runtime().mainQueue()->async([this, alive, tokens, windowNumber] {
        for (Token token : tokens) {
            // A handler may remove monitors, this one included, or end the
            // monitors' owner.
            if (alive.expired() || !*alive.lock()) {
                return;
            }
            auto found = monitors_.find(token);
            if (found == monitors_.end()) {
                continue;
            }
            if (found->second.windowHandler) {
                auto handler = found->second.windowHandler;
                handler(windowNumber);
            } else if (found->second.handler) {
                auto handler = found->second.handler;
                handler();
            }
        }
    });
}

bool QtOverlayEventMonitors::eventFilter(QObject* watched, QEvent* event) {
    // Every event reaches the window first and its widget after; counting
    // only the window's copy sees each press once.
    if (!watched->isWindowType()) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            dispatch(Kind::localMouseDown, numberOf(static_cast<QWindow*>(watched)));
            break;
        case QEvent::MouseMove:
            dispatch(Kind::localPointerMove);
            break;
        default:
            break;
    }
    return false;
}

void QtOverlayEventMonitors::applicationStateChanged(Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) {
        dispatch(Kind::globalMouseDown);
    }
}

void QtOverlayEventMonitors::focusWindowChanged(QWindow* window) {
    const bool resigned = focusWindow_ != nullptr && focusWindow_ != window;
    const bool became = window != nullptr && focusWindow_ != window;
    focusWindow_ = window;
    if (resigned) {
        dispatch(Kind::resignKey);
    }
    if (became) {
        dispatch(Kind::becomeKey);
    }
}

void QtOverlayEventMonitors::updatePointerPolling() {
    const bool wanted = has(Kind::globalPointerMove);
    if (wanted && !pointerPoll_) {
        lastPolledPointer_ = pointerLocation();
        std::weak_ptr<bool> alive = alive_;
        pointerPoll_ = runtime().scheduleRepeatingTimer(
            runtime().mainQueue(), pointerPollInterval, pointerPollInterval / 2, [this, alive] {
                if (auto strong = alive.lock(); strong && *strong) {
                    pollPointer();
                }
            });
    } else if (!wanted && pointerPoll_) {
        pointerPoll_->cancel();
        pointerPoll_.reset();
    }
}

void QtOverlayEventMonitors::pollPointer() {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::optional<Point> pointer = pointerLocation();
    if (pointer == lastPolledPointer_) {
        return;
    }
    lastPolledPointer_ = pointer;
    // Movement over this application's own windows reaches the local
    // monitors through the filter; the poll stands for the rest.
    if (QGuiApplication::topLevelAt(QCursor::pos()) == nullptr) {
        dispatch(Kind::globalPointerMove);
    }
}

}  // namespace vorsett
