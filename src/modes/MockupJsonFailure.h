#pragma once

#include <string>
#include <string_view>

namespace vorsett {

// Why a JSON document of the mock-up did not parse, for its load failure: a
// number too large even for a double is named with where it stands
// ("windows[1].activeTab: the number 1e400 is out of range"), a document
// nested too deep is called so, and anything else carries the JSON reader's
// own message after "the data is not valid JSON: ".
std::string describeJsonFailure(std::string_view text);

}  // namespace vorsett
