#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/KeyEvent.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Keys.h"

namespace vorsett {

// Every key press and release of the desktop, whichever window has focus and
// whoever holds a grab, turned into the program's key events: modifier keys
// become flag changes, other keys key downs and ups with the modifiers held
// and their text. It listens to XInput 2 raw events on a thread and a
// connection of its own, so it sees the release of a held modifier even when
// a grab was lost or never made. Seeing a key does not take it from the
// focused window; taking keys is `X11KeyGrabs`' job.
//
// The same thread follows the server's keyboard notices (a new keyboard, a
// new key map, another group) and brings the layout up to date before it
// translates the next key, so that a layout or option changed while the
// program runs (Alt and Super swapped, say) reads as the user now means it.
class X11KeyboardMonitor {
  public:
    // Called on the monitor's thread with each event and its server time.
    using Handler = std::function<void(const KeyEvent& event, xcb_timestamp_t time)>;

    // Nothing (and the reason in `whyNot`) without XInput 2 on the server.
    static std::unique_ptr<X11KeyboardMonitor> start(const std::string& display,
                                                     std::shared_ptr<X11KeyboardLayout> layout,
                                                     Handler handler, std::string& whyNot);
    ~X11KeyboardMonitor();
    X11KeyboardMonitor(const X11KeyboardMonitor&) = delete;
    X11KeyboardMonitor& operator=(const X11KeyboardMonitor&) = delete;

    void stop();

  private:
    X11KeyboardMonitor(std::shared_ptr<X11Connection> connection,
                       std::shared_ptr<X11KeyboardLayout> layout, Handler handler,
                       std::uint8_t opcode, std::uint8_t keyboardEvent);
    void run();
    void handleKeyboardNotice(const xcb_generic_event_t& event);
    void handleKey(xcb_keycode_t keycode, bool press, bool repeat, xcb_timestamp_t time);

    std::shared_ptr<X11Connection> connection_;
    std::shared_ptr<X11KeyboardLayout> layout_;
    Handler handler_;
    std::uint8_t opcode_;
    std::uint8_t keyboardEvent_;  // the first event code of the keyboard extension
    xcb_window_t wakeWindow_ = XCB_WINDOW_NONE;
    std::thread thread_;
    std::atomic<bool> stopping_{false};

    // Monitor thread only: which modifier keys are down, by virtual key code,
    // and which ordinary keys.
    std::map<std::uint16_t, bool> modifiersDown_;
    std::map<xcb_keycode_t, bool> keysDown_;
};

}  // namespace vorsett
