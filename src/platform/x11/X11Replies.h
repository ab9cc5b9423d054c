#pragma once

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/x11/X11PropertyDecoding.h"

namespace vorsett {

// xcb hands replies over as malloc'ed memory the caller frees.
template <class Reply>
using X11ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
X11ReplyPointer<Reply> ownReply(Reply* reply) {
    return X11ReplyPointer<Reply>(reply, &std::free);
}

// A property reply as the pure decoding rules take it.
inline X11PropertyReply propertyReplyOf(const xcb_get_property_reply_t& reply) {
    const int length = xcb_get_property_value_length(&reply);
    return X11PropertyReply{
        reply.type, reply.format,
        std::string_view(static_cast<const char*>(xcb_get_property_value(&reply)),
                         static_cast<std::size_t>(std::max(length, 0)))};
}

}  // namespace vorsett
