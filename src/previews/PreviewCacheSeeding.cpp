// Images placed in the cache without a capture, for the mock-up mode's
// made-up windows.

#include "previews/PreviewCache.h"
#include "previews/PreviewImageSizing.h"

namespace vorsett {

void PreviewCache::storePreview(std::shared_ptr<const Image> image, const WindowIdentity& identity,
                                double capturedAt) {
    if (!image) {
        return;
    }
    const Size pixelSize = imagePixelSize(*image);
    {
        std::lock_guard lock(stateLock_);
        cache_.setValue(Entry{std::move(image), pixelSize, capturedAt, false}, identity, 0);
        tabCache_.removeValue(identity);
        captureFailures_.remove(identity);
    }
    detachSharedTabImages();
}

}  // namespace vorsett
