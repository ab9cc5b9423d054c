#include "platform/x11/X11ScreenLock.h"

#include <xcb/screensaver.h>

#include <cstdlib>
#include <memory>
#include <optional>

namespace vorsett {

namespace {

template <typename Reply>
using LockReply = std::unique_ptr<Reply, decltype(&std::free)>;

}  // namespace

X11ScreenLock::X11ScreenLock(std::shared_ptr<X11Connection> connection,
                             std::shared_ptr<X11EventHub> events)
    : connection_(std::move(connection)), events_(std::move(events)) {
    const xcb_query_extension_reply_t* saver =
        xcb_get_extension_data(connection_->raw(), &xcb_screensaver_id);
    hasScreenSaver_ = saver != nullptr && saver->present != 0;
    followsSaver_ = events_ && hasScreenSaver_;
    if (followsSaver_) {
        // Listening first: a start of the saver between the reading below and
        // the listener would otherwise go unheard.
        listenerToken_ = events_->addListener([this](const X11EventHub::Event& event) {
            if (event.kind == X11EventHub::Event::Kind::screenSaverChanged) {
                update(true);
            }
        });
    }
    // Under the handler's lock, as `update` reads: a notice's reading comes
    // after this one.
    std::lock_guard handlerLock(handlerMutex_);
    const bool runs = screenSaverRuns();
    std::lock_guard lock(stateMutex_);
    saverRuns_ = runs;
    reported_ = runs;
}

X11ScreenLock::~X11ScreenLock() {
    if (listenerToken_ != 0) {
        events_->removeListener(listenerToken_);
    }
}

bool X11ScreenLock::isLocked() {
    // Followed through the saver's notices, the answer asks the server nothing.
    return update(!followsSaver_);
}

void X11ScreenLock::setChangeHandler(std::function<void(bool locked)> handler) {
    std::lock_guard lock(handlerMutex_);
    handler_ = std::move(handler);
}

void X11ScreenLock::keyboardHeldElsewhere() {
    xcb_connection_t* raw = connection_->raw();
    LockReply<xcb_grab_pointer_reply_t> pointer(
        xcb_grab_pointer_reply(raw,
                               xcb_grab_pointer(raw, 0, connection_->root(), 0, XCB_GRAB_MODE_ASYNC,
                                                XCB_GRAB_MODE_ASYNC, XCB_WINDOW_NONE,
                                                XCB_CURSOR_NONE, XCB_CURRENT_TIME),
                               nullptr),
        &std::free);
    if (pointer && pointer->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_pointer(raw, XCB_CURRENT_TIME);
        connection_->flush();
    }
    {
        std::lock_guard lock(stateMutex_);
        lockerHoldsInput_ = pointer && pointer->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    }
    update(!followsSaver_);
}

void X11ScreenLock::keyboardIsFree() {
    {
        std::lock_guard lock(stateMutex_);
        if (!lockerHoldsInput_) {
            return;
        }
        lockerHoldsInput_ = false;
    }
    update(!followsSaver_);
}

bool X11ScreenLock::screenSaverRuns() {
    if (!hasScreenSaver_) {
        return false;
    }
    xcb_connection_t* raw = connection_->raw();
    LockReply<xcb_screensaver_query_info_reply_t> info(
        xcb_screensaver_query_info_reply(raw, xcb_screensaver_query_info(raw, connection_->root()),
                                         nullptr),
        &std::free);
    return info && info->state == XCB_SCREENSAVER_STATE_ON;
}

bool X11ScreenLock::update(bool readSaver) {
    // The handler's lock is taken first, so that notices of two threads
    // are handed on in the order their states were worked out.
    std::lock_guard handlerLock(handlerMutex_);
    const std::optional<bool> saver =
        readSaver ? std::optional<bool>(screenSaverRuns()) : std::nullopt;
    bool locked = false;
    bool changed = false;
    {
        std::lock_guard lock(stateMutex_);
        if (saver) {
            saverRuns_ = *saver;
        }
        locked = saverRuns_ || lockerHoldsInput_;
        changed = locked != reported_;
        reported_ = locked;
    }
    if (changed && handler_) {
        handler_(locked);
    }
    return locked;
}

}  // namespace vorsett
