// The settings file as the program opens it: read from disk, kept aside when it is no
// settings document, its unreadable values kept, and written back to a file that the next
// start reads the same.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "FuzzCheck.h"
#include "platform/DefaultsValue.h"
#include "platform/UserDefaults.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of the run's own, emptied for each input.
const fs::path& scratch() {
    static const fs::path folder = [] {
        fs::path made =
            fs::temp_directory_path() / ("vorsett-fuzz-settings-" + std::to_string(::getpid()));
        fs::create_directories(made);
        return made;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    const std::string_view text = fuzz::text(data, size);
    const fs::path first = scratch() / "first";
    const fs::path second = scratch() / "second";
    std::error_code ignored;
    fs::remove_all(first, ignored);
    fs::remove_all(second, ignored);
    fs::create_directories(first);
    const fs::path file = first / "app.quorvell.Vorsett.fuzz.json";
    std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(size));

    const std::optional<DefaultsDocument> decoded = decodeDefaultsDocument(text);
    {
        std::shared_ptr<UserDefaults> defaults =
            UserDefaults::suite("app.quorvell.Vorsett.fuzz", first);
        if (!decoded) {
            // Kept aside as it was, and the program starts from nothing.
            fs::path keptAs = file;
            keptAs += ".damaged-1";
            fuzz::require(!fs::exists(file) && contents(keptAs) == text,
                          "a file that is no settings document was not kept aside as it was");
            fuzz::require(defaults->dictionaryRepresentation().empty(),
                          "a damaged file left settings behind");
            return 0;
        }
        fuzz::require(defaults->dictionaryRepresentation() == decoded->values,
                      "the settings opened are not the ones in the file");
        // Any change writes the file anew.
        defaults->set("fuzzWrittenBack", true);
    }
    // The next start reads what this one wrote: the same settings, and the values it could
    // not read as they were.
    fs::create_directories(second);
    fs::copy_file(file, second / file.filename());
    const std::optional<DefaultsDocument> written = decodeDefaultsDocument(contents(file));
    fuzz::require(written.has_value(), "the settings written do not read back");
    fuzz::require(written->unreadable == decoded->unreadable,
                  "an unreadable value was not written back as it was");
    std::shared_ptr<UserDefaults> next = UserDefaults::suite("app.quorvell.Vorsett.fuzz", second);
    DefaultsDictionary expected = decoded->values;
    expected.insert_or_assign("fuzzWrittenBack", true);
    fuzz::require(next->dictionaryRepresentation() == expected,
                  "the next start reads other settings");
    return 0;
}
