#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/Runtime.h"

namespace vorsett {

// Downloads workspace icons over HTTPS with libcurl on a queue of its own: no cookies, a
// 10 s time-out, no redirects, and at most `largestBody` bytes; a transfer that announces
// or delivers more is stopped. The completion receives the body of a 200 response, or
// nothing, on the downloader's queue.
class SlackIconDownloader {
  public:
    static constexpr std::size_t largestBody = 1'000'000;

    using Completion = std::function<void(std::optional<std::string>)>;

    SlackIconDownloader();

    void fetch(const std::string& url, Completion completion);

    // One transfer, blocking; exposed so its limits can be tested against a local server.
    static std::optional<std::string> download(const std::string& url, bool httpsOnly = true);

  private:
    std::shared_ptr<SerialQueue> queue_;
};

}  // namespace vorsett
