#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Data.h"
#include "platform/DefaultsValue.h"

namespace vorsett {

class DefaultsDomainStore;

// Stored settings of the program, organised in domains: the standard domain
// (named after the program, "app.quorvell.Vorsett") and named suites.
//
// A lookup searches the domain's stored values first, then this object's
// registration domain (`registerDefaults`), which is volatile: it lives only
// as long as the object and is never written to disk. Typed reads treat a
// value stored with another type as absent.
//
// Persistent domains are kept one JSON file per domain in the configuration
// folder (`$XDG_CONFIG_HOME/vorsett/`, else `~/.config/vorsett/`), named
// "<domain>.json". Every write replaces the file atomically (a temporary file
// in the same folder, then a rename). A file that cannot be read as a domain
// is renamed to "<domain>.json.damaged-<n>" (never overwriting an earlier one)
// and the domain starts empty. The file holds one JSON object mapping keys to
// values; Booleans, numbers, strings, arrays and objects are plain JSON, and a
// data blob is the object {"$data": "<base64 of the bytes>"}. A stored
// dictionary whose only key is "$data" therefore cannot be told apart from a
// blob; no key of the program has that shape.
//
// All objects for the same domain in the same folder share one in-memory
// store, so a value written through one is read at once through the others.
// Every method may be called from any thread.
class UserDefaults {
  public:
    // The domain of the program's own settings.
    static constexpr std::string_view standardDomainName = "app.quorvell.Vorsett";

    // The process-wide object over the standard domain in the configuration
    // folder as it was when first asked for.
    static std::shared_ptr<UserDefaults> standard();

    // A persistent suite. The folder defaults to `configurationDirectory()`.
    // Gives null when `suiteName` is not a usable domain name: empty, longer
    // than 200 bytes, starting with ".", or holding "/", "\", "..", or a
    // control character. A name is never taken as a path.
    static std::shared_ptr<UserDefaults> suite(
        std::string_view suiteName, std::optional<std::filesystem::path> directory = std::nullopt);

    // A suite that lives only in memory, shared with no other object; for tests
    // and for runs that must not touch the user's files.
    static std::shared_ptr<UserDefaults> makeVolatile(std::string_view name = "volatile");

    // What the persistent domain holds now, in an object of its own that never
    // writes, renames or reports anything: a file that cannot be read or used
    // reads as empty and is left exactly as it is, and changes live in memory.
    // For tools that read the user's settings without keeping them. Null when
    // `suiteName` is not a usable domain name (see `suite`).
    static std::shared_ptr<UserDefaults> readOnlyCopy(
        std::string_view suiteName, std::optional<std::filesystem::path> directory = std::nullopt);

    // `$XDG_CONFIG_HOME/vorsett` when that variable holds an absolute path,
    // else `$HOME/.config/vorsett`; read anew on every call.
    static std::filesystem::path configurationDirectory();

    // Whether `name` can name a persistent domain (see `suite`).
    static bool isValidDomainName(std::string_view name);

    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::string& domainName() const;
    // The file of a persistent domain; nothing for a volatile one.
    std::optional<std::filesystem::path> filePath() const;

    // Merges `defaults` into the registration domain (later registrations of a
    // key replace earlier ones). Nothing is written to disk.
    void registerDefaults(const DefaultsDictionary& defaults);

    // The stored value, else the registered one, else nothing.
    std::optional<DefaultsValue> object(std::string_view key) const;
    // Whether the domain itself stores a value (registered values do not count).
    bool hasStoredValue(std::string_view key) const;

    // The value of `key` when it holds exactly `T`; a value of another type
    // reads as absent. `T` is one of bool, std::int64_t, double, std::string,
    // Data, DefaultsArray, DefaultsDictionary.
    template <class T>
    std::optional<T> value(std::string_view key) const {
        std::optional<DefaultsValue> found = object(key);
        if (!found) {
            return std::nullopt;
        }
        if (const T* typed = found->getIf<T>()) {
            return *typed;
        }
        return std::nullopt;
    }

    // Typed reads. The scalar ones give false / 0 / 0.0 for an absent or
    // mistyped value; the others give nothing. An empty data blob is a stored
    // value: `dataForKey` gives an empty Data for it, and it hides a registered
    // default.
    bool boolForKey(std::string_view key) const { return value<bool>(key).value_or(false); }
    std::int64_t integerForKey(std::string_view key) const {
        return value<std::int64_t>(key).value_or(0);
    }
    double doubleForKey(std::string_view key) const { return value<double>(key).value_or(0.0); }
    std::optional<std::string> stringForKey(std::string_view key) const {
        return value<std::string>(key);
    }
    std::optional<Data> dataForKey(std::string_view key) const { return value<Data>(key); }
    std::optional<DefaultsArray> arrayForKey(std::string_view key) const {
        return value<DefaultsArray>(key);
    }
    std::optional<DefaultsDictionary> dictionaryForKey(std::string_view key) const {
        return value<DefaultsDictionary>(key);
    }

    // Stores `value` under `key` and writes the domain through at once. A failed
    // write is logged (category "UserDefaults") and the value stays in memory.
    void set(std::string_view key, DefaultsValue value);
    // Removes the stored value; a registered default shows through again.
    void remove(std::string_view key);

    // Removes every stored value of the persistent domain `name` in this
    // object's folder and deletes its file; live objects over that domain see
    // it empty. For a volatile object, only its own name is known and clears it.
    void removePersistentDomain(std::string_view name);

    // Registered values overlaid with the stored ones.
    DefaultsDictionary dictionaryRepresentation() const;

  private:
    explicit UserDefaults(std::shared_ptr<DefaultsDomainStore> store);

    std::shared_ptr<DefaultsDomainStore> store_;
    mutable std::mutex registrationMutex_;
    DefaultsDictionary registered_;
};

}  // namespace vorsett
