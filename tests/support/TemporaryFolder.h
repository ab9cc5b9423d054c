#pragma once

#include <filesystem>
#include <string>

namespace vorsett::test {

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes away.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Writes `text` to `relativePath`, making the folders on the way.
    std::filesystem::path write(const std::filesystem::path& relativePath,
                                const std::string& text) const;

  private:
    std::filesystem::path path_;
};

}  // namespace vorsett::test
