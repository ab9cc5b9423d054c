#pragma once

#include "modes/MockupWorld.h"

namespace vorsett {

// The machine as the mock-up sees it in the program: installed applications
// from the desktop entries of the XDG application folders, images read with
// Qt's decoders.
class QtMockupWorldSystem : public MockupWorldSystem {
  public:
    explicit QtMockupWorldSystem(std::vector<std::string> applicationRoots);

    std::optional<InstalledApplicationInfo> installedApplication(
        const std::string& bundleIdentifier) override;
    // No icon theme is consulted: installed applications show the generic icon.
    std::shared_ptr<const Image> iconForApplication(const std::string& location) override;
    std::shared_ptr<const Image> genericApplicationIcon() override;
    std::shared_ptr<const Image> loadImage(const std::filesystem::path& file) override;

    // The largest image file read: far above a full-screen PNG.
    static constexpr std::size_t largestImageFile = std::size_t{64} << 20;

  private:
    DesktopEntryApplicationLookup lookup_;
};

}  // namespace vorsett
