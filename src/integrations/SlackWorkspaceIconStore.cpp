#include "integrations/SlackWorkspaceIconStore.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "integrations/Sha256.h"
#include "integrations/WebAddress.h"
#include "platform/BoundedFile.h"
#include "platform/BoundedJson.h"
#include "platform/Confinement.h"
#include "platform/Installed.h"
#include "platform/ProcessInfo.h"
#include "platform/Text.h"

namespace vorsett {

namespace {

std::optional<std::string> iconAddress(const nlohmann::json& icon) {
    for (const char* key : {"image_88", "image_68"}) {
        auto found = icon.find(key);
        if (found != icon.end() && found->is_string()) {
            return found->get<std::string>();
        }
    }
    return std::nullopt;
}

// Writes through a temporary file in the same folder, so a reader never sees half a file.
bool writeAtomically(const std::filesystem::path& file, std::string_view data) {
    std::filesystem::path temporary = file;
    temporary += ".partial";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(data.data(), static_cast<std::streamsize>(data.size())) ||
            !out.flush()) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<SlackWorkspaceIconStore> SlackWorkspaceIconStore::make(
    Configuration configuration) {
    return std::shared_ptr<SlackWorkspaceIconStore>(
        new SlackWorkspaceIconStore(std::move(configuration)));
}

SlackWorkspaceIconStore::SlackWorkspaceIconStore(Configuration configuration)
    : configuration_(std::move(configuration)), stateFile_(configuration_.rootStateFiles) {}

std::filesystem::path SlackWorkspaceIconStore::defaultCacheDirectory() {
    return Installed<ProcessInfo>::get().cachesDirectory() / "SlackWorkspaceIcons";
}

bool SlackWorkspaceIconStore::acceptsIconAddress(const std::string& url) {
    std::optional<WebAddress> address = WebAddress::parse(url);
    if (!address || address->scheme != "https") {
        return false;
    }
    const std::string host = lowercased(address->host);
    const std::string suffix = "." + std::string(iconHost);
    return host == iconHost ||
           (host.size() > suffix.size() &&
            host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0);
}

std::map<std::string, std::string> SlackWorkspaceIconStore::iconAddresses(
    std::string_view stateFile) {
    std::map<std::string, std::string> addresses;
    nlohmann::json root = parseBoundedJson(stateFile);
    if (root.is_discarded() || !root.is_object()) {
        return addresses;
    }
    auto workspaces = root.find("workspaces");
    if (workspaces == root.end() || !workspaces->is_object()) {
        return addresses;
    }
    for (const auto& [identifier, workspace] : workspaces->items()) {
        if (!workspace.is_object()) {
            continue;
        }
        auto name = workspace.find("name");
        auto icon = workspace.find("icon");
        if (name == workspace.end() || !name->is_string() || icon == workspace.end() ||
            !icon->is_object()) {
            continue;
        }
        std::string trimmed = trimmingWhitespace(name->get<std::string>());
        std::optional<std::string> url = iconAddress(*icon);
        if (trimmed.empty() || !url || !acceptsIconAddress(*url)) {
            continue;
        }
        addresses[trimmed] = *url;
    }
    return addresses;
}

std::filesystem::path SlackWorkspaceIconStore::cacheFile(const std::string& url) const {
    return configuration_.cacheDirectory / sha256Hex(url);
}

std::shared_ptr<const Image> SlackWorkspaceIconStore::cachedImage(const std::string& url) {
    std::optional<std::string> bytes = readBoundedFile(cacheFile(url), largestIcon);
    if (!bytes || !configuration_.decoder) {
        return nullptr;
    }
    return configuration_.decoder->decode(*bytes);
}

std::map<std::string, std::shared_ptr<const Image>> SlackWorkspaceIconStore::icons(
    const std::vector<std::string>& names, std::function<void()> update) {
    VORSETT_ASSERT_ON_QUEUE(*configuration_.queue);
    std::map<std::string, std::shared_ptr<const Image>> result;
    const std::map<std::string, std::string>& addresses = stateFile_.iconAddresses();
    for (const std::string& name : names) {
        auto address = addresses.find(name);
        if (address == addresses.end()) {
            continue;
        }
        const std::string& url = address->second;
        if (auto loaded = images_.find(url); loaded != images_.end()) {
            result[name] = loaded->second;
            continue;
        }
        if (std::shared_ptr<const Image> image = cachedImage(url)) {
            images_[url] = image;
            result[name] = image;
            continue;
        }
        if (!pendingURLs_.insert(url).second || !configuration_.fetch) {
            continue;
        }
        std::weak_ptr<SlackWorkspaceIconStore> weak = weak_from_this();
        std::shared_ptr<SerialQueue> queue = configuration_.queue;
        configuration_.fetch(url, [weak, queue, url, update](std::optional<std::string> data) {
            if (!weak.lock()) {
                return;
            }
            hop(*queue, weak,
                [url, update, data = std::move(data)](SlackWorkspaceIconStore& store) mutable {
                    store.apply(url, std::move(data), update);
                });
        });
    }
    return result;
}

void SlackWorkspaceIconStore::apply(const std::string& url, std::optional<std::string> data,
                                    const std::function<void()>& update) {
    VORSETT_ASSERT_ON_QUEUE(*configuration_.queue);
    pendingURLs_.erase(url);
    std::shared_ptr<const Image> image;
    if (data && data->size() <= largestIcon && configuration_.decoder) {
        image = configuration_.decoder->decode(*data);
    }
    if (!image || image->pixelWidth() <= 0 || image->pixelHeight() <= 0) {
        log_.log("Slack workspace icon fetch failed");
        return;
    }
    images_[url] = image;
    std::error_code error;
    std::filesystem::create_directories(configuration_.cacheDirectory, error);
    if (error || !writeAtomically(cacheFile(url), *data)) {
        log_.log("Slack workspace icon cache write failed");
    }
    if (update) {
        update();
    }
}

}  // namespace vorsett
