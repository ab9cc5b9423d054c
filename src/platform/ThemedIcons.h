#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "platform/IconTheme.h"
#include "platform/Image.h"
#include "platform/ImageFileDecoder.h"
#include "platform/RunningApplication.h"
#include "platform/Runtime.h"

namespace vorsett {

// Application icons named by desktop entries ("Icon" values), found in the
// icon theme and decoded once. Finding and decoding run on the store's own
// serial queue, never on the main queue: a caller on the main queue gets
// what is ready and starts the work for the rest (a later call finds it),
// while a caller on another queue waits for it and gets the icon at once.
//
// Decoded images are kept by (file, size) for the store's life, so an icon
// keeps its handle; their number is bounded by the icons the installed
// desktop entries name. Made with `make`: queued work holds the store
// weakly.
class ThemedIcons : public std::enable_shared_from_this<ThemedIcons> {
  public:
    static std::shared_ptr<ThemedIcons> make(std::shared_ptr<const IconTheme> theme,
                                             std::shared_ptr<ImageFileDecoder> decoder,
                                             std::function<Runtime&()> runtime, int pixels);

    ThemedIcons(const ThemedIcons&) = delete;
    ThemedIcons& operator=(const ThemedIcons&) = delete;

    // Any thread. The icon `iconValue` names, at the store's size; nothing
    // when it names none, or, on the main queue, when it is not ready yet.
    std::optional<IconHandle> icon(const std::string& iconValue);

    // Any thread. The icon of the desktop entry at `entry` (the catalog's
    // icon loader on Linux); nothing when the entry cannot be read or names
    // no icon.
    std::optional<IconHandle> iconOfDesktopEntry(const std::filesystem::path& entry);

    // Any thread. The image of a handle this store gave; else nothing.
    std::shared_ptr<const Image> image(const IconHandle& handle) const;

    int pixels() const { return pixels_; }

  private:
    ThemedIcons(std::shared_ptr<const IconTheme> theme, std::shared_ptr<ImageFileDecoder> decoder,
                std::function<Runtime&()> runtime, int pixels);

    // The store's queue only.
    void load(const std::string& iconValue);
    std::optional<IconHandle> known(const std::string& iconValue, bool& isKnown) const;

    const std::shared_ptr<const IconTheme> theme_;
    const std::shared_ptr<ImageFileDecoder> decoder_;
    const std::function<Runtime&()> runtime_;
    const int pixels_;
    const std::shared_ptr<SerialQueue> queue_;

    mutable std::mutex mutex_;
    // What each value resolved to; null when it names no icon that decodes.
    std::map<std::string, std::shared_ptr<const Image>> byValue_;
    // Every decoded file, so two values naming one file share its image.
    std::map<std::pair<std::filesystem::path, int>, std::shared_ptr<const Image>> byFile_;
    // Values whose loading the main queue has started.
    std::set<std::string> pending_;
};

}  // namespace vorsett
