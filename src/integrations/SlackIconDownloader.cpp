#include "integrations/SlackIconDownloader.h"

#include <curl/curl.h>

#include <mutex>

namespace vorsett {

namespace {

constexpr long requestTimeoutSeconds = 10;

struct Transfer {
    std::string body;
    bool tooLarge = false;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    if (transfer.body.size() + bytes > SlackIconDownloader::largestBody) {
        transfer.tooLarge = true;
        return 0;  // stops the transfer
    }
    transfer.body.append(data, bytes);
    return bytes;
}

void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

SlackIconDownloader::SlackIconDownloader()
    : queue_(runtime().makeQueue("SlackWorkspaceIcons download", QualityOfService::utility)) {}

void SlackIconDownloader::fetch(const std::string& url, Completion completion) {
    queue_->async([url, completion = std::move(completion)] { completion(download(url)); });
}

std::optional<std::string> SlackIconDownloader::download(const std::string& url, bool httpsOnly) {
    initialiseCurl();
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(),
                                                               &curl_easy_cleanup);
    if (!handle) {
        return std::nullopt;
    }
    CURL* curl = handle.get();
    Transfer transfer;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, httpsOnly ? "https" : "https,http");
    // A redirect could lead anywhere; the addresses were checked, their targets were not.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(SlackIconDownloader::largestBody));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, requestTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    if (curl_easy_perform(curl) != CURLE_OK || transfer.tooLarge) {
        return std::nullopt;
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        return std::nullopt;
    }
    return std::move(transfer.body);
}

}  // namespace vorsett
