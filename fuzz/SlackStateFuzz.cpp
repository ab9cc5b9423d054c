// Slack's own state file, read for its workspaces' icon addresses.
#include <nlohmann/json.hpp>

#include "FuzzCheck.h"
#include "integrations/Sha256.h"
#include "integrations/SlackWorkspaceIconStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    const std::map<std::string, std::string> addresses =
        SlackWorkspaceIconStore::iconAddresses(fuzz::text(data, size));
    // What was read, written back in the file's own shape, reads the same: nothing is
    // lost, made up or bent in the reading.
    nlohmann::json workspaces = nlohmann::json::object();
    for (const auto& [name, address] : addresses) {
        fuzz::require(!name.empty(), "a workspace without a name");
        // An icon is cached under a file named by the digest of its address: outside
        // text is never a path fragment.
        const std::string digest = sha256Hex(address);
        fuzz::require(digest.size() == 64 &&
                          digest.find_first_not_of("0123456789abcdef") == std::string::npos,
                      "a cache file name that is not a digest");
        workspaces["T" + std::to_string(workspaces.size())] = {{"name", name},
                                                               {"icon", {{"image_88", address}}}};
    }
    const nlohmann::json state = {{"workspaces", workspaces}};
    fuzz::require(SlackWorkspaceIconStore::iconAddresses(state.dump()) == addresses,
                  "the workspaces read do not read back the same");
    return 0;
}
