#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vorsett {

// The parts of an absolute address ("scheme://host:port/path?query#fragment") that the
// integrations test. Nothing is decoded or normalised: the scheme and host are compared as
// they stand.
struct WebAddress {
    std::string scheme;
    std::string host;
    std::string path;
    std::optional<std::string> query;

    // Absent when the text has no scheme or no "//" authority, or the host is empty.
    static std::optional<WebAddress> parse(std::string_view text);

    // The path's components between slashes, empty ones dropped.
    std::vector<std::string> pathComponents() const;
};

}  // namespace vorsett
