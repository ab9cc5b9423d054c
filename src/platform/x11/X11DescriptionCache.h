#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "platform/PropertyValue.h"
#include "platform/x11/X11EventHub.h"

namespace vorsett {

// The descriptions of the few windows asked about one at a time (the
// program's own sentinel, once a second), kept until the event hub says the
// window changed: asking again about a window that did not change asks the
// server nothing. Another desktop shown or a change of the monitors drops them
// all, since a window's place on screen may follow from either. At most `capacity` windows are
// kept; the one asked about longest ago goes first.
class X11DescriptionCache {
  public:
    static constexpr std::size_t capacity = 16;

    explicit X11DescriptionCache(std::shared_ptr<X11EventHub> events);
    ~X11DescriptionCache();
    X11DescriptionCache(const X11DescriptionCache&) = delete;
    X11DescriptionCache& operator=(const X11DescriptionCache&) = delete;

    // What a reading of `window` is stored with: a change heard of after
    // `begin` and before `store` keeps the reading out.
    struct Reading {
        xcb_window_t window = XCB_WINDOW_NONE;
        std::uint64_t generation = 0;
    };
    // The kept description of `window`, or nothing: then `begin` a reading,
    // make it and `store` it. Any thread.
    std::optional<PropertyDictionary> find(xcb_window_t window);
    Reading begin(xcb_window_t window);
    void store(const Reading& reading, PropertyDictionary description);

  private:
    void handle(const X11EventHub::Event& event);  // hub thread

    struct Entry {
        PropertyDictionary description;
        std::uint64_t askedAt = 0;
    };

    const std::shared_ptr<X11EventHub> events_;
    const xcb_atom_t currentDesktopAtom_;
    std::uint64_t listenerToken_ = 0;

    std::mutex mutex_;
    std::map<xcb_window_t, Entry> entries_;  // guarded
    std::set<xcb_window_t> watched_;         // guarded: windows the hub reports
    std::uint64_t generation_ = 1;           // guarded: moves on with each change
    std::uint64_t clock_ = 0;                // guarded: orders the askings
};

}  // namespace vorsett
