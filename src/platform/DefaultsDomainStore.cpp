#include "platform/DefaultsDomainStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <fmt/format.h>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/Confinement.h"
#include "platform/Log.h"

namespace vorsett {

namespace fs = std::filesystem;

namespace {

const Logger& log() {
    static const Logger logger("UserDefaults");
    return logger;
}

// Live persistent stores by file, so that every object over one domain shares
// its values. Entries expire with their last user.
struct Registry {
    std::mutex mutex;
    std::map<fs::path, std::weak_ptr<DefaultsDomainStore>> stores;
};

Registry& registry() {
    static Registry instance;
    return instance;
}

fs::path normalizedDirectory(const fs::path& directory) {
    std::error_code error;
    fs::path absolute = fs::absolute(directory, error);
    if (error) {
        absolute = directory;
    }
    fs::path normal = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : normal;
}

// Moves a file that cannot be read as a domain out of the way under the first
// free name "<file>.damaged-<n>". Linking refuses to replace an existing file,
// so an earlier damaged copy is never overwritten.
void moveAside(const fs::path& file) {
    for (int n = 1; n < 10000; ++n) {
        fs::path target = file;
        target += ".damaged-" + std::to_string(n);
        if (::link(file.c_str(), target.c_str()) == 0) {
            ::unlink(file.c_str());
            log().error(fmt::format("Damaged defaults file kept as {}", target.string()));
            return;
        }
        if (errno == EEXIST) {
            continue;
        }
        // A file system without hard links: rename to the name found free.
        std::error_code error;
        if (!fs::exists(target, error) && !error && ::rename(file.c_str(), target.c_str()) == 0) {
            log().error(fmt::format("Damaged defaults file kept as {}", target.string()));
            return;
        }
        break;
    }
    log().error(fmt::format("Damaged defaults file {} could not be moved aside: {}", file.string(),
                            std::strerror(errno)));
}

bool writeAll(int descriptor, const std::string& text) {
    size_t written = 0;
    while (written < text.size()) {
        ssize_t n = ::write(descriptor, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::shared_ptr<DefaultsDomainStore> DefaultsDomainStore::persistent(const fs::path& directory,
                                                                     std::string_view name) {
    fs::path file = normalizedDirectory(directory) / (std::string(name) + ".json");
    Registry& all = registry();
    std::lock_guard lock(all.mutex);
    std::erase_if(all.stores, [](const auto& entry) { return entry.second.expired(); });
    if (auto it = all.stores.find(file); it != all.stores.end()) {
        if (auto live = it->second.lock()) {
            return live;
        }
    }
    std::shared_ptr<DefaultsDomainStore> store(new DefaultsDomainStore(std::string(name), file));
    store->load();
    all.stores[file] = store;
    return store;
}

std::shared_ptr<DefaultsDomainStore> DefaultsDomainStore::makeVolatile(std::string_view name) {
    return std::shared_ptr<DefaultsDomainStore>(
        new DefaultsDomainStore(std::string(name), std::nullopt));
}

DefaultsDomainStore::DefaultsDomainStore(std::string name, std::optional<fs::path> file)
    : name_(std::move(name)), file_(std::move(file)) {}

void DefaultsDomainStore::load() {
    std::lock_guard lock(mutex_);
    std::error_code error;
    if (!fs::exists(*file_, error)) {
        return;
    }
    std::ifstream in(*file_, std::ios::binary);
    std::ostringstream text;
    if (in) {
        text << in.rdbuf();
    }
    if (!in || in.bad()) {
        writable_ = false;
        log().error(
            fmt::format("Defaults file {} could not be read: {}; changes are kept in "
                        "memory only",
                        file_->string(), std::strerror(errno)));
        return;
    }
    std::string reason;
    std::optional<DefaultsDictionary> values = decodeDefaultsDocument(text.str(), &reason);
    if (!values) {
        log().error(fmt::format("Defaults file {} is damaged ({})", file_->string(), reason));
        moveAside(*file_);
        return;
    }
    values_ = std::move(*values);
}

void DefaultsDomainStore::writeLocked() {
    VORSETT_ASSERT_LOCK_HELD(mutex_);
    if (!file_ || !writable_) {
        return;
    }
    const fs::path& file = *file_;
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) {
        log().error(
            fmt::format("Could not create {}: {}", file.parent_path().string(), error.message()));
        return;
    }
    std::string pattern = file.string() + ".tmp-XXXXXX";
    int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        log().error(fmt::format("Could not write {}: {}", file.string(), std::strerror(errno)));
        return;
    }
    std::string text = encodeDefaultsDocument(values_);
    bool ok = writeAll(descriptor, text) && ::fsync(descriptor) == 0;
    int savedErrno = errno;
    ok = (::close(descriptor) == 0) && ok;
    if (ok && ::rename(pattern.c_str(), file.c_str()) == 0) {
        return;
    }
    savedErrno = errno != 0 ? errno : savedErrno;
    ::unlink(pattern.c_str());
    log().error(fmt::format("Could not write {}: {}", file.string(), std::strerror(savedErrno)));
}

std::optional<DefaultsValue> DefaultsDomainStore::get(std::string_view key) const {
    std::lock_guard lock(mutex_);
    if (auto it = values_.find(key); it != values_.end()) {
        return it->second;
    }
    return std::nullopt;
}

bool DefaultsDomainStore::contains(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return values_.find(key) != values_.end();
}

DefaultsDictionary DefaultsDomainStore::snapshot() const {
    std::lock_guard lock(mutex_);
    return values_;
}

void DefaultsDomainStore::set(std::string_view key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    values_.insert_or_assign(std::string(key), std::move(value));
    writeLocked();
}

void DefaultsDomainStore::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) {
        return;
    }
    values_.erase(it);
    writeLocked();
}

void DefaultsDomainStore::clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
    if (file_ && writable_) {
        std::error_code error;
        fs::remove(*file_, error);
        if (error) {
            log().error(fmt::format("Could not remove {}: {}", file_->string(), error.message()));
        }
    }
}

}  // namespace vorsett
