#include "integrations/WebAddress.h"

#include <algorithm>
#include <cctype>

namespace vorsett {

std::optional<WebAddress> WebAddress::parse(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    std::string_view scheme = text.substr(0, colon);
    const bool schemeIsValid =
        std::isalpha(static_cast<unsigned char>(scheme.front())) &&
        std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
    if (!schemeIsValid || text.substr(colon + 1, 2) != "//") {
        return std::nullopt;
    }
    std::string_view rest = text.substr(colon + 3);
    if (std::any_of(rest.begin(), rest.end(),
                    [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; })) {
        return std::nullopt;
    }
    WebAddress address;
    address.scheme = std::string(scheme);
    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        rest = rest.substr(0, hash);
    }
    if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
        address.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    const std::size_t slash = rest.find('/');
    std::string_view authority = rest.substr(0, slash);
    address.path =
        slash == std::string_view::npos ? std::string() : std::string(rest.substr(slash));
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    if (std::size_t port = authority.rfind(':'); port != std::string_view::npos) {
        std::string_view digits = authority.substr(port + 1);
        if (!std::all_of(digits.begin(), digits.end(),
                         [](char c) { return c >= '0' && c <= '9'; })) {
            return std::nullopt;
        }
        authority = authority.substr(0, port);
    }
    if (authority.empty()) {
        return std::nullopt;
    }
    address.host = std::string(authority);
    return address;
}

std::vector<std::string> WebAddress::pathComponents() const {
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string component =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!component.empty()) {
            components.push_back(std::move(component));
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return components;
}

}  // namespace vorsett
