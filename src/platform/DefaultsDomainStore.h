#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/CheckedMutex.h"
#include "platform/DefaultsValue.h"

namespace vorsett {

// The stored values of one defaults domain, shared by every `UserDefaults`
// object over that domain. A persistent store mirrors its values in a file and
// writes the file through on every change; a volatile one lives in memory.
class DefaultsDomainStore {
  public:
    // The one live store for the domain file `directory/<name>.json`, loading
    // the file when no store for it is alive. `name` must be a valid domain name.
    static std::shared_ptr<DefaultsDomainStore> persistent(const std::filesystem::path& directory,
                                                           std::string_view name);
    static std::shared_ptr<DefaultsDomainStore> makeVolatile(std::string_view name);
    // A volatile store holding what the domain file `directory/<name>.json`
    // holds now. The file is only read: one that cannot be read or used
    // gives an empty store, and is neither moved aside nor reported.
    static std::shared_ptr<DefaultsDomainStore> readOnlyCopy(const std::filesystem::path& directory,
                                                             std::string_view name);

    DefaultsDomainStore(const DefaultsDomainStore&) = delete;
    DefaultsDomainStore& operator=(const DefaultsDomainStore&) = delete;

    const std::string& name() const { return name_; }
    const std::optional<std::filesystem::path>& filePath() const { return file_; }

    std::optional<DefaultsValue> get(std::string_view key) const;
    bool contains(std::string_view key) const;
    DefaultsDictionary snapshot() const;

    void set(std::string_view key, DefaultsValue value);
    void remove(std::string_view key);
    // Forgets every value and deletes the file.
    void clear();

  private:
    DefaultsDomainStore(std::string name, std::optional<std::filesystem::path> file);

    void load();
    // Keeps a file that cannot be used aside and tells the user why.
    void setAsideLocked(const std::string& reason);
    void writeLocked();

    const std::string name_;
    const std::optional<std::filesystem::path> file_;
    mutable CheckedMutex mutex_;
    DefaultsDictionary values_;
    // Values of the file that cannot be read, by key, as their JSON text:
    // they read as absent and are written back unchanged until replaced.
    std::map<std::string, std::string, std::less<>> unreadable_;
    // False when the file exists but could not be read: it is then never
    // overwritten, and changes live only in memory.
    bool writable_ = true;
};

}  // namespace vorsett
