#include "platform/DefaultsDomainStore.h"

#include <fmt/format.h>
#include <cerrno>
#include <cstring>
#include <map>

#include "platform/BoundedFile.h"
#include "platform/Confinement.h"
#include "platform/DamagedFiles.h"
#include "platform/FileReplacement.h"
#include "platform/Log.h"
#include "platform/Strings.h"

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

// Far beyond any settings file the program writes (a few kilobytes, one entry
// per application the user configured); a larger file is not ours to read.
constexpr std::size_t maximumDefaultsFileSize = 4 * 1024 * 1024;

// Tells the user, once, that the file of the standard domain or of a suite
// could not be used, and what the program does instead.
void noteUnusableFile(const fs::path& file, const std::string& reason,
                      const std::optional<fs::path>& keptAs, bool readable) {
    if (keptAs) {
        FileNotices::shared().add(localizedFormat("settings_file_kept_aside", file.string(), reason,
                                                  keptAs->filename().string()));
    } else if (readable) {
        FileNotices::shared().add(
            localizedFormat("settings_file_not_moved_aside", file.string(), reason));
    } else {
        FileNotices::shared().add(
            localizedFormat("settings_file_unreadable", file.string(), reason));
    }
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

std::shared_ptr<DefaultsDomainStore> DefaultsDomainStore::readOnlyCopy(const fs::path& directory,
                                                                       std::string_view name) {
    std::shared_ptr<DefaultsDomainStore> store = makeVolatile(name);
    const fs::path file = normalizedDirectory(directory) / (std::string(name) + ".json");
    auto read = readBoundedFileOrFailure(file, maximumDefaultsFileSize);
    if (const auto* text = std::get_if<std::string>(&read)) {
        if (std::optional<DefaultsDocument> document = decodeDefaultsDocument(*text, nullptr)) {
            std::lock_guard lock(store->mutex_);
            store->values_ = std::move(document->values);
        }
    }
    return store;
}

DefaultsDomainStore::DefaultsDomainStore(std::string name, std::optional<fs::path> file)
    : name_(std::move(name)), file_(std::move(file)) {}

void DefaultsDomainStore::load() {
    std::lock_guard lock(mutex_);
    // Through the bounded reader: a settings file that is a pipe, a device or
    // huge must not hang or swamp the start.
    auto read = readBoundedFileOrFailure(*file_, maximumDefaultsFileSize);
    if (const auto* failure = std::get_if<BoundedFileFailure>(&read)) {
        if (failure->kind == BoundedFileFailure::Kind::system) {
            if (failure->error == ENOENT || failure->error == ENOTDIR) {
                return;
            }
            // Perhaps only for now (no permission, an I/O error): the file
            // is left alone and never overwritten.
            writable_ = false;
            log().error(
                fmt::format("Defaults file {} could not be read: {}; changes are kept in "
                            "memory only",
                            file_->string(), failure->description()));
            noteUnusableFile(*file_, failure->description(), std::nullopt, false);
            return;
        }
        log().error(fmt::format("Defaults file {} cannot be used: {}", file_->string(),
                                failure->description()));
        setAsideLocked(failure->description());
        return;
    }
    std::string reason;
    std::optional<DefaultsDocument> document =
        decodeDefaultsDocument(std::get<std::string>(read), &reason);
    if (!document) {
        log().error(fmt::format("Defaults file {} is damaged ({})", file_->string(), reason));
        setAsideLocked(reason);
        return;
    }
    for (const auto& [key, text] : document->unreadable) {
        log().error(
            fmt::format("Defaults file {} holds an unreadable value under \"{}\"; it "
                        "reads as absent and is kept as it is",
                        file_->string(), key));
    }
    values_ = std::move(document->values);
    unreadable_ = std::move(document->unreadable);
}

void DefaultsDomainStore::setAsideLocked(const std::string& reason) {
    VORSETT_ASSERT_LOCK_HELD(mutex_);
    int error = 0;
    const std::optional<fs::path> keptAs = keepDamagedFileAside(*file_, &error);
    if (keptAs) {
        log().error(fmt::format("Damaged defaults file kept as {}", keptAs->string()));
    } else {
        // Writing would replace what the user may still want back.
        writable_ = false;
        log().error(fmt::format("Damaged defaults file {} could not be moved aside: {}",
                                file_->string(), std::strerror(error)));
    }
    noteUnusableFile(*file_, reason, keptAs, true);
}

void DefaultsDomainStore::writeLocked() {
    VORSETT_ASSERT_LOCK_HELD(mutex_);
    if (!file_ || !writable_) {
        return;
    }
    const fs::path& file = *file_;
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    std::string reason;
    if (error) {
        reason = error.message();
    } else if (std::optional<int> failed =
                   replaceFileAtomically(file, encodeDefaultsDocument(values_, unreadable_))) {
        reason = std::strerror(*failed);
    } else {
        return;
    }
    log().error(fmt::format("Could not write {}: {}", file.string(), reason));
    // The user learns that changes do not last (a full disk, a read-only
    // folder); the notices say each sentence once, however many writes fail.
    FileNotices::shared().add(localizedFormat("settings_file_unwritable", file.string(), reason));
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
    unreadable_.erase(std::string(key));
    writeLocked();
}

void DefaultsDomainStore::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    auto bad = unreadable_.find(key);
    if (it == values_.end() && bad == unreadable_.end()) {
        return;
    }
    if (it != values_.end()) {
        values_.erase(it);
    }
    if (bad != unreadable_.end()) {
        unreadable_.erase(bad);
    }
    writeLocked();
}

void DefaultsDomainStore::clear() {
    std::lock_guard lock(mutex_);
    values_.clear();
    unreadable_.clear();
    if (file_ && writable_) {
        std::error_code error;
        fs::remove(*file_, error);
        if (error) {
            log().error(fmt::format("Could not remove {}: {}", file_->string(), error.message()));
        }
    }
}

}  // namespace vorsett
