#include "platform/UserDefaults.h"

#include <cstdlib>

#include "platform/DefaultsDomainStore.h"

namespace vorsett {

namespace fs = std::filesystem;

namespace {

constexpr size_t maximumDomainNameLength = 200;

fs::path homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') {
        return home;
    }
    return fs::temp_directory_path();
}

}  // namespace

std::shared_ptr<UserDefaults> UserDefaults::standard() {
    static const std::shared_ptr<UserDefaults> instance = suite(standardDomainName);
    return instance;
}

std::shared_ptr<UserDefaults> UserDefaults::suite(std::string_view suiteName,
                                                  std::optional<fs::path> directory) {
    if (!isValidDomainName(suiteName)) {
        return nullptr;
    }
    fs::path folder = directory ? *directory : configurationDirectory();
    return std::shared_ptr<UserDefaults>(
        new UserDefaults(DefaultsDomainStore::persistent(folder, suiteName)));
}

std::shared_ptr<UserDefaults> UserDefaults::readOnlyCopy(std::string_view suiteName,
                                                         std::optional<fs::path> directory) {
    if (!isValidDomainName(suiteName)) {
        return nullptr;
    }
    fs::path folder = directory ? *directory : configurationDirectory();
    return std::shared_ptr<UserDefaults>(
        new UserDefaults(DefaultsDomainStore::readOnlyCopy(folder, suiteName)));
}

std::shared_ptr<UserDefaults> UserDefaults::makeVolatile(std::string_view name) {
    return std::shared_ptr<UserDefaults>(new UserDefaults(DefaultsDomainStore::makeVolatile(name)));
}

fs::path UserDefaults::configurationDirectory() {
    // XDG base directory rules: a relative value is ignored.
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && *configHome == '/') {
        return fs::path(configHome) / "vorsett";
    }
    return homeDirectory() / ".config" / "vorsett";
}

bool UserDefaults::isValidDomainName(std::string_view name) {
    if (name.empty() || name.size() > maximumDomainNameLength || name.front() == '.' ||
        name.find("..") != std::string_view::npos) {
        return false;
    }
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

UserDefaults::UserDefaults(std::shared_ptr<DefaultsDomainStore> store) : store_(std::move(store)) {}

const std::string& UserDefaults::domainName() const {
    return store_->name();
}

std::optional<fs::path> UserDefaults::filePath() const {
    return store_->filePath();
}

void UserDefaults::registerDefaults(const DefaultsDictionary& defaults) {
    std::lock_guard lock(registrationMutex_);
    for (const auto& [key, value] : defaults) {
        registered_.insert_or_assign(key, value);
    }
}

std::optional<DefaultsValue> UserDefaults::object(std::string_view key) const {
    if (std::optional<DefaultsValue> stored = store_->get(key)) {
        return stored;
    }
    std::lock_guard lock(registrationMutex_);
    if (auto it = registered_.find(key); it != registered_.end()) {
        return it->second;
    }
    return std::nullopt;
}

bool UserDefaults::hasStoredValue(std::string_view key) const {
    return store_->contains(key);
}

void UserDefaults::set(std::string_view key, DefaultsValue value) {
    store_->set(key, std::move(value));
}

void UserDefaults::remove(std::string_view key) {
    store_->remove(key);
}

void UserDefaults::removePersistentDomain(std::string_view name) {
    if (!store_->filePath()) {
        if (name == store_->name()) {
            store_->clear();
        }
        return;
    }
    if (!isValidDomainName(name)) {
        return;
    }
    DefaultsDomainStore::persistent(store_->filePath()->parent_path(), name)->clear();
}

DefaultsDictionary UserDefaults::dictionaryRepresentation() const {
    DefaultsDictionary merged;
    {
        std::lock_guard lock(registrationMutex_);
        merged = registered_;
    }
    for (auto& [key, value] : store_->snapshot()) {
        merged.insert_or_assign(key, std::move(value));
    }
    return merged;
}

}  // namespace vorsett
