#include "integrations/SlackIconDownloader.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <fmt/format.h>

#include <mutex>

#include "platform/Log.h"

namespace vorsett {

namespace {

constexpr long requestTimeoutSeconds = 10;

// libcurl and the TLS, Kerberos and directory libraries it brings are loaded
// on the first download, not at start: most users never have a workspace icon
// to fetch, and a resident program would otherwise keep all of them mapped.
// Its ABI is the one of this soname, which the headers compiled against
// describe.
class Curl {
  public:
    // The library, loaded and initialised once; none when it cannot be.
    static const Curl* loaded() {
        static const Curl* curl = load();
        return curl;
    }

    CURL* (*easyInit)() = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;

  private:
    static const Curl* load() {
        static const Logger log{"SlackIconDownloader"};
        void* library = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* reason = ::dlerror();
            log.error(fmt::format("Workspace icons cannot be downloaded: {}",
                                  reason ? reason : libraryName));
            return nullptr;
        }
        static Curl curl;
        CURLcode (*globalInit)(long) = nullptr;
        const bool found = bind(library, "curl_global_init", globalInit) &&
                           bind(library, "curl_easy_init", curl.easyInit) &&
                           bind(library, "curl_easy_cleanup", curl.easyCleanup) &&
                           bind(library, "curl_easy_setopt", curl.easySetopt) &&
                           bind(library, "curl_easy_perform", curl.easyPerform) &&
                           bind(library, "curl_easy_getinfo", curl.easyGetinfo);
        if (!found || globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            log.error(
                fmt::format("Workspace icons cannot be downloaded: {} is not usable", libraryName));
            return nullptr;
        }
        // Never closed: libcurl's global state stays for the process.
        return &curl;
    }

    template <typename Function>
    static bool bind(void* library, const char* name, Function& function) {
        function = reinterpret_cast<Function>(::dlsym(library, name));
        return function != nullptr;
    }

    static constexpr const char* libraryName = "libcurl.so.4";
};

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

}  // namespace

SlackIconDownloader::SlackIconDownloader()
    : queue_(runtime().makeQueue("SlackWorkspaceIcons download", QualityOfService::utility)) {}

void SlackIconDownloader::fetch(const std::string& url, Completion completion) {
    queue_->async([url, completion = std::move(completion)] { completion(download(url)); });
}

std::optional<std::string> SlackIconDownloader::download(const std::string& url, bool httpsOnly) {
    const Curl* library = Curl::loaded();
    if (!library) {
        return std::nullopt;
    }
    std::unique_ptr<CURL, void (*)(CURL*)> handle(library->easyInit(), library->easyCleanup);
    if (!handle) {
        return std::nullopt;
    }
    CURL* curl = handle.get();
    const auto setopt = library->easySetopt;
    Transfer transfer;
    setopt(curl, CURLOPT_URL, url.c_str());
    setopt(curl, CURLOPT_PROTOCOLS_STR, httpsOnly ? "https" : "https,http");
    // A redirect could lead anywhere; the addresses were checked, their targets were not.
    setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
           static_cast<curl_off_t>(SlackIconDownloader::largestBody));
    setopt(curl, CURLOPT_TIMEOUT, requestTimeoutSeconds);
    setopt(curl, CURLOPT_NOSIGNAL, 1L);
    setopt(curl, CURLOPT_WRITEFUNCTION, &receive);
    setopt(curl, CURLOPT_WRITEDATA, &transfer);
    if (library->easyPerform(curl) != CURLE_OK || transfer.tooLarge) {
        return std::nullopt;
    }
    long status = 0;
    library->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
        return std::nullopt;
    }
    return std::move(transfer.body);
}

}  // namespace vorsett
