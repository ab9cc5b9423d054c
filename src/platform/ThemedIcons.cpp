#include "platform/ThemedIcons.h"

#include "platform/Confinement.h"
#include "platform/DesktopEntry.h"

namespace vorsett {

std::shared_ptr<ThemedIcons> ThemedIcons::make(std::shared_ptr<const IconTheme> theme,
                                               std::shared_ptr<ImageFileDecoder> decoder,
                                               std::function<Runtime&()> runtime, int pixels) {
    return std::shared_ptr<ThemedIcons>(
        new ThemedIcons(std::move(theme), std::move(decoder), std::move(runtime), pixels));
}

ThemedIcons::ThemedIcons(std::shared_ptr<const IconTheme> theme,
                         std::shared_ptr<ImageFileDecoder> decoder,
                         std::function<Runtime&()> runtime, int pixels)
    : theme_(std::move(theme)),
      decoder_(std::move(decoder)),
      runtime_(std::move(runtime)),
      pixels_(pixels),
      queue_(runtime_().makeQueue("app.quorvell.Vorsett.themed-icons", QualityOfService::utility)) {
}

std::optional<IconHandle> ThemedIcons::known(const std::string& iconValue, bool& isKnown) const {
    std::lock_guard lock(mutex_);
    const auto found = byValue_.find(iconValue);
    isKnown = found != byValue_.end();
    if (!isKnown || !found->second) {
        return std::nullopt;
    }
    return IconHandle{found->second->id()};
}

std::optional<IconHandle> ThemedIcons::icon(const std::string& iconValue) {
    bool isKnown = false;
    std::optional<IconHandle> handle = known(iconValue, isKnown);
    if (isKnown) {
        return handle;
    }
    if (runtime_().mainQueue()->isCurrent()) {
        // The file system and the decoder are too slow for the main queue.
        {
            std::lock_guard lock(mutex_);
            if (!pending_.insert(iconValue).second) {
                return std::nullopt;
            }
        }
        std::weak_ptr<ThemedIcons> weak = weak_from_this();
        queue_->async([weak, iconValue] {
            if (std::shared_ptr<ThemedIcons> self = weak.lock()) {
                self->load(iconValue);
            }
        });
        return std::nullopt;
    }
    queue_->sync([this, &iconValue] { load(iconValue); });
    return known(iconValue, isKnown);
}

std::optional<IconHandle> ThemedIcons::iconOfDesktopEntry(const std::filesystem::path& entry) {
    // The icon is not translated, so the entry is read untranslated.
    std::optional<DesktopEntry> read = DesktopEntry::read(entry, "");
    if (!read || !read->icon) {
        return std::nullopt;
    }
    return icon(*read->icon);
}

void ThemedIcons::load(const std::string& iconValue) {
    VORSETT_ASSERT_ON_QUEUE(*queue_);
    {
        std::lock_guard lock(mutex_);
        if (byValue_.contains(iconValue)) {
            return;
        }
    }
    std::shared_ptr<const Image> image;
    if (std::optional<std::filesystem::path> file = theme_->find(iconValue, pixels_)) {
        std::pair<std::filesystem::path, int> key{*file, pixels_};
        bool decoded = false;
        {
            std::lock_guard lock(mutex_);
            if (const auto found = byFile_.find(key); found != byFile_.end()) {
                image = found->second;
                decoded = true;
            }
        }
        if (!decoded) {
            image = decoder_ ? decoder_->decode(*file, pixels_) : nullptr;
            std::lock_guard lock(mutex_);
            byFile_.emplace(std::move(key), image);
        }
    }
    std::lock_guard lock(mutex_);
    byValue_.emplace(iconValue, std::move(image));
    pending_.erase(iconValue);
}

std::shared_ptr<const Image> ThemedIcons::image(const IconHandle& handle) const {
    std::lock_guard lock(mutex_);
    for (const auto& [file, image] : byFile_) {
        if (image && image->id() == handle.imageIdentifier) {
            return image;
        }
    }
    return nullptr;
}

}  // namespace vorsett
