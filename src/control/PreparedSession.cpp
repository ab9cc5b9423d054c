#include "control/PreparedSession.h"

#include "platform/Confinement.h"

namespace vorsett {

void PreparedSession::store(SessionInputsKey inputs, Built built) {
    VORSETT_ASSERT_MAIN_QUEUE();
    prepared_.emplace(Prepared{std::move(inputs), std::move(built)});
}

std::optional<PreparedSession::Built> PreparedSession::take(const SessionInputsKey& inputs) {
    VORSETT_ASSERT_MAIN_QUEUE();
    std::optional<Prepared> prepared = std::move(prepared_);
    prepared_.reset();
    if (!prepared || !(prepared->inputs == inputs)) {
        return std::nullopt;
    }
    return std::move(prepared->built);
}

void PreparedSession::clear() {
    VORSETT_ASSERT_MAIN_QUEUE();
    prepared_.reset();
}

}  // namespace vorsett
