#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "platform/Runtime.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11EventHub.h"

namespace vorsett {

// Which top-level windows the X server keeps the contents of off screen
// (automatic redirection through the composite extension), so that a window
// covered by others can still be captured as it looks. Each redirected window
// costs the server a pixmap of its size, so not every window is:
//  - none larger than four screens' worth of pixels (a client may make its
//    window 30000 by 30000 pixels, 3.6 GB of pixmap);
//  - from the top of the stacking order down, only while the total stays
//    within the budget: 512 MiB, or sixteen screens where that is more.
// So the server's memory with the program running stays within a bounded
// amount of what it is without it. The choice follows the event hub's
// notices (windows mapped, unmapped, resized, restacked) and is made on
// `queue`, once for all the notices heard since the last time.
class X11Redirection : public std::enable_shared_from_this<X11Redirection> {
  public:
    // The most one window may take and the most all may take together, in
    // bytes of pixmap.
    struct Limits {
        std::uint64_t window = 0;
        std::uint64_t total = 0;
    };
    static Limits standardLimits(const xcb_screen_t& screen);

    // Nothing without the composite extension.
    static std::shared_ptr<X11Redirection> start(std::shared_ptr<X11Connection> connection,
                                                 std::shared_ptr<X11EventHub> events,
                                                 std::shared_ptr<SerialQueue> queue,
                                                 std::optional<Limits> limits = std::nullopt);
    ~X11Redirection();
    X11Redirection(const X11Redirection&) = delete;
    X11Redirection& operator=(const X11Redirection&) = delete;

    // Whether the server keeps the contents of the top-level window that
    // holds `window` (itself, or the frame the window manager put it in).
    // Asks the server for the window's ancestors. `queue` only.
    bool keepsContentsOf(xcb_window_t window);

    // The pixmap bytes of the windows kept now. Any thread.
    std::uint64_t keptBytes() const;
    const Limits& limits() const { return limits_; }

  private:
    X11Redirection(std::shared_ptr<X11Connection> connection, std::shared_ptr<X11EventHub> events,
                   std::shared_ptr<SerialQueue> queue, Limits limits);
    void handle(const X11EventHub::Event& event);  // hub thread
    void schedule();
    void update();  // `queue_`

    struct TopLevel {
        std::uint64_t bytes = 0;
        bool viewable = false;
        bool inputOutput = false;
    };

    const std::shared_ptr<X11Connection> connection_;
    const std::shared_ptr<X11EventHub> events_;
    const std::shared_ptr<SerialQueue> queue_;
    const Limits limits_;
    std::uint64_t listenerToken_ = 0;

    mutable std::mutex mutex_;
    bool updateScheduled_ = false;          // guarded
    std::set<xcb_window_t> changed_;        // guarded: windows to read again
    std::set<xcb_window_t> topLevelsSeen_;  // guarded: the last reading's top levels
    std::uint64_t keptBytes_ = 0;           // guarded

    // `queue_` only.
    std::map<xcb_window_t, TopLevel> topLevels_;
    std::set<xcb_window_t> redirected_;
};

}  // namespace vorsett
