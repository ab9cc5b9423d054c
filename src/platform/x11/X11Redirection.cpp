#include "platform/x11/X11Redirection.h"

#include <xcb/composite.h>

#include <algorithm>

#include "platform/Confinement.h"
#include "platform/x11/X11Replies.h"

namespace vorsett {

X11Redirection::Limits X11Redirection::standardLimits(const xcb_screen_t& screen) {
    const std::uint64_t screenBytes =
        std::uint64_t{screen.width_in_pixels} * screen.height_in_pixels * 4;
    return Limits{4 * screenBytes, std::max(std::uint64_t{512} << 20, 16 * screenBytes)};
}

std::shared_ptr<X11Redirection> X11Redirection::start(std::shared_ptr<X11Connection> connection,
                                                      std::shared_ptr<X11EventHub> events,
                                                      std::shared_ptr<SerialQueue> queue,
                                                      std::optional<Limits> limits) {
    xcb_connection_t* raw = connection->raw();
    const xcb_query_extension_reply_t* composite = xcb_get_extension_data(raw, &xcb_composite_id);
    if (composite == nullptr || composite->present == 0) {
        return nullptr;
    }
    // The server takes a client's composite requests only after it said
    // which version it speaks.
    if (!ownReply(xcb_composite_query_version_reply(raw, xcb_composite_query_version(raw, 0, 2),
                                                    nullptr))) {
        return nullptr;
    }
    const Limits chosen = limits.value_or(standardLimits(connection->screen()));
    std::shared_ptr<X11Redirection> redirection(
        new X11Redirection(std::move(connection), std::move(events), std::move(queue), chosen));
    std::weak_ptr<X11Redirection> weak = redirection;
    redirection->listenerToken_ =
        redirection->events_->addListener([weak](const X11EventHub::Event& event) {
            if (auto strong = weak.lock()) {
                strong->handle(event);
            }
        });
    redirection->schedule();
    return redirection;
}

X11Redirection::X11Redirection(std::shared_ptr<X11Connection> connection,
                               std::shared_ptr<X11EventHub> events,
                               std::shared_ptr<SerialQueue> queue, Limits limits)
    : connection_(std::move(connection)),
      events_(std::move(events)),
      queue_(std::move(queue)),
      limits_(limits) {}

X11Redirection::~X11Redirection() {
    events_->removeListener(listenerToken_);
    // What the program redirected the server takes back when it disconnects;
    // a program that stays connected longer than this object gives it back now.
    if (!connection_->failed()) {
        for (xcb_window_t window : redirected_) {
            xcb_composite_unredirect_window(connection_->raw(), window,
                                            XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        }
        connection_->flush();
    }
}

std::uint64_t X11Redirection::keptBytes() const {
    std::lock_guard lock(mutex_);
    return keptBytes_;
}

void X11Redirection::handle(const X11EventHub::Event& event) {
    using Kind = X11EventHub::Event::Kind;
    const xcb_window_t root = connection_->root();
    {
        std::lock_guard lock(mutex_);
        switch (event.kind) {
            case Kind::propertyChanged:
                // The window manager restacked, added or removed a window.
                if (event.window != root ||
                    (event.atom != connection_->atom("_NET_CLIENT_LIST_STACKING") &&
                     event.atom != connection_->atom("_NET_CLIENT_LIST"))) {
                    return;
                }
                break;
            case Kind::mapped:
                // Perhaps a new top-level window.
                changed_.insert(event.window);
                break;
            case Kind::configured:
            case Kind::unmapped:
            case Kind::destroyed:
                if (!topLevelsSeen_.contains(event.window)) {
                    return;
                }
                changed_.insert(event.window);
                break;
            case Kind::displaysChanged:
                break;
            case Kind::screenSaverChanged:
                return;
        }
    }
    schedule();
}

void X11Redirection::schedule() {
    {
        std::lock_guard lock(mutex_);
        if (updateScheduled_) {
            return;
        }
        updateScheduled_ = true;
    }
    std::weak_ptr<X11Redirection> weak = weak_from_this();
    queue_->async([weak] {
        if (auto self = weak.lock()) {
            self->update();
        }
    });
}

void X11Redirection::update() {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    std::set<xcb_window_t> changed;
    {
        std::lock_guard lock(mutex_);
        changed.swap(changed_);
        updateScheduled_ = false;
    }
    xcb_connection_t* raw = connection_->raw();
    auto tree =
        ownReply(xcb_query_tree_reply(raw, xcb_query_tree(raw, connection_->root()), nullptr));
    if (!tree) {
        return;
    }
    // Bottom to top.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const std::vector<xcb_window_t> stacking(children,
                                             children + xcb_query_tree_children_length(tree.get()));
    const std::set<xcb_window_t> present(stacking.begin(), stacking.end());
    std::erase_if(topLevels_, [&](const auto& entry) { return !present.contains(entry.first); });

    // Only windows not read before, or changed since, are read, all at once.
    std::vector<xcb_window_t> toRead;
    for (xcb_window_t window : stacking) {
        if (!topLevels_.contains(window) || changed.contains(window)) {
            toRead.push_back(window);
        }
    }
    struct Pending {
        xcb_get_window_attributes_cookie_t attributes;
        xcb_get_geometry_cookie_t geometry;
    };
    std::vector<Pending> pending;
    pending.reserve(toRead.size());
    for (xcb_window_t window : toRead) {
        pending.push_back({xcb_get_window_attributes(raw, window), xcb_get_geometry(raw, window)});
    }
    for (std::size_t index = 0; index < toRead.size(); ++index) {
        auto attributes =
            ownReply(xcb_get_window_attributes_reply(raw, pending[index].attributes, nullptr));
        auto geometry = ownReply(xcb_get_geometry_reply(raw, pending[index].geometry, nullptr));
        if (!attributes || !geometry) {
            topLevels_.erase(toRead[index]);
            continue;
        }
        const std::uint64_t width = geometry->width + 2u * geometry->border_width;
        const std::uint64_t height = geometry->height + 2u * geometry->border_width;
        topLevels_[toRead[index]] =
            TopLevel{width * height * 4, attributes->map_state == XCB_MAP_STATE_VIEWABLE,
                     attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT};
    }
    if (connection_->failed()) {
        return;
    }

    // From the top down, as far as the budget goes.
    std::set<xcb_window_t> wanted;
    std::uint64_t kept = 0;
    for (auto window = stacking.rbegin(); window != stacking.rend(); ++window) {
        auto known = topLevels_.find(*window);
        if (known == topLevels_.end() || !known->second.viewable || !known->second.inputOutput) {
            continue;
        }
        const std::uint64_t bytes = known->second.bytes;
        if (bytes > limits_.window || kept + bytes > limits_.total) {
            continue;
        }
        wanted.insert(*window);
        kept += bytes;
    }
    for (xcb_window_t window : redirected_) {
        // A window that is gone took its redirection with it.
        if (!wanted.contains(window) && present.contains(window)) {
            xcb_composite_unredirect_window(raw, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        }
    }
    for (xcb_window_t window : wanted) {
        if (!redirected_.contains(window)) {
            xcb_composite_redirect_window(raw, window, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
        }
    }
    connection_->flush();
    redirected_ = std::move(wanted);
    std::lock_guard lock(mutex_);
    topLevelsSeen_ = present;
    keptBytes_ = kept;
}

bool X11Redirection::keepsContentsOf(xcb_window_t window) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    xcb_connection_t* raw = connection_->raw();
    // Up from the window to the child of the root that holds it.
    for (int depth = 0; depth < 16; ++depth) {
        auto tree = ownReply(xcb_query_tree_reply(raw, xcb_query_tree(raw, window), nullptr));
        if (!tree) {
            return false;
        }
        if (tree->parent == tree->root) {
            return redirected_.contains(window);
        }
        window = tree->parent;
    }
    return false;
}

}  // namespace vorsett
