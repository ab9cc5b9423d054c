// Slack's own state file, read for its workspaces' icon addresses.
#include "FuzzCheck.h"
#include "integrations/SlackWorkspaceIconStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorsett;
    for (const auto& [name, address] :
         SlackWorkspaceIconStore::iconAddresses(fuzz::text(data, size))) {
        fuzz::require(!name.empty(), "a workspace without a name");
        fuzz::require(SlackWorkspaceIconStore::acceptsIconAddress(address),
                      "an icon address the store would refuse");
    }
    return 0;
}
