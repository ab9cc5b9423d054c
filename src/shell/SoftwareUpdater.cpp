#include "shell/SoftwareUpdater.h"

#include <utility>

#include "platform/Strings.h"

namespace vorsett {

SoftwareUpdater::SoftwareUpdater(Inform inform) : inform_(std::move(inform)) {}

void SoftwareUpdater::start() {
    started_ = true;
}

void SoftwareUpdater::checkForUpdates() {
    if (inform_) {
        inform_(localizedString("update_check_title"), localizedString("update_check_by_system"));
    }
}

}  // namespace vorsett
