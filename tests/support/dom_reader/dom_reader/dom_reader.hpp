#pragma once
// The state files' reader as it was before it streamed: simdjson's DOM, a whole parsed tree of
// the text, then the records read from it. It lives on only as the oracle that the streaming
// reader is compared with (in tests and in the fuzz target).

#include <string_view>

#include "model/records_json.hpp"

namespace quiravel::oracle {

expected<AccountData, JsonError> account_data_from_json(std::string_view bytes);
expected<Settings, JsonError> settings_from_json(std::string_view bytes);
expected<Pacer, JsonError> pacer_from_json(std::string_view bytes);

}  // namespace quiravel::oracle
