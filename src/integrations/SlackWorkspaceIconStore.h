#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "integrations/SlackStateFile.h"
#include "platform/Image.h"
#include "platform/ImageDataDecoder.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace vorsett {

// The icons of Slack's workspaces. Slack's own state file lists every signed-in workspace
// with the addresses of its icons; the store looks at it at each request (parsing it again
// only when it changed), keeps the images in memory, caches the downloaded files on disk,
// and downloads a missing icon in the background, one download per address at a time.
// Confined to its queue (the tracker's).
class SlackWorkspaceIconStore : public std::enable_shared_from_this<SlackWorkspaceIconStore> {
  public:
    using FetchCompletion = std::function<void(std::optional<std::string> data)>;
    // Downloads one address; the completion may run on any thread.
    using Fetch = std::function<void(const std::string& url, FetchCompletion completion)>;

    // The domain that serves the workspace icons; only it and its subdomains are asked.
    static constexpr std::string_view iconHost = "slack-edge.com";
    // The largest state file read; Slack's is a few kilobytes per workspace.
    static constexpr std::size_t largestStateFile = 4 * 1024 * 1024;
    static constexpr std::size_t largestIcon = 1'000'000;

    struct Configuration {
        // Where Slack's packages keep its state file; the newest one found is read.
        std::vector<std::filesystem::path> rootStateFiles;
        std::filesystem::path cacheDirectory;
        std::shared_ptr<SerialQueue> queue;
        Fetch fetch;
        std::shared_ptr<ImageDataDecoder> decoder;
    };

    static std::shared_ptr<SlackWorkspaceIconStore> make(Configuration configuration);

    // The icon cache under this program's cache folder.
    static std::filesystem::path defaultCacheDirectory();

    // The images available now for the names; `update` is called on the queue when a
    // downloaded image arrives.
    std::map<std::string, std::shared_ptr<const Image>> icons(const std::vector<std::string>& names,
                                                              std::function<void()> update);

    // Workspace name to icon address, from the state file's text.
    static std::map<std::string, std::string> iconAddresses(std::string_view stateFile);
    // Whether an address may be downloaded: HTTPS on the icon host.
    static bool acceptsIconAddress(const std::string& url);

    // How many times the state file was parsed.
    std::uint64_t stateFileParseCount() const { return stateFile_.parseCount(); }

  private:
    explicit SlackWorkspaceIconStore(Configuration configuration);

    std::shared_ptr<const Image> cachedImage(const std::string& url);
    void apply(const std::string& url, std::optional<std::string> data,
               const std::function<void()>& update);
    std::filesystem::path cacheFile(const std::string& url) const;

    Configuration configuration_;
    SlackStateFile stateFile_;
    Logger log_{"SlackWorkspaceIcons"};
    std::map<std::string, std::shared_ptr<const Image>> images_;
    std::set<std::string> pendingURLs_;
};

}  // namespace vorsett
