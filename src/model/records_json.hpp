#pragma once
// JSON forms of the records: the account archive and tempi.json compact, impostazioni.json
// indented by two spaces. Every field is written, in declaration order. Reading is strict: a
// repeated key, a null where no null is allowed or a value of the wrong kind fails the whole
// text; unknown keys are skipped and missing keys keep their defaults.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/records.hpp"
#include "util/expected.hpp"

namespace quiravel {

// Why a state file did not read. Nobody shows the text; it helps tests and debugging.
struct JsonError {
  const char* what = "";
  // Memory ran out while the text was read: nothing is known about the text itself, which
  // must not be taken for damaged.
  bool out_of_memory = false;
};

// The readers copy their input into a padded buffer unless it is a std::string whose spare
// capacity already holds json_padding bytes: large files are best read into such a string.
extern const std::size_t json_padding;

std::string account_data_to_json(const AccountData& data);
// The same bytes handed to `put` in pieces of about 1 MB as they are made, so a large archive
// never sits in memory as one text. Stops as soon as `put` returns false; true when every piece
// was taken.
bool write_account_data_json(const AccountData& data, const std::function<bool(std::string_view)>& put);
expected<AccountData, JsonError> account_data_from_json(std::string_view bytes);
expected<AccountData, JsonError> account_data_from_json(const std::string& bytes);

// None when a value has no text form (an `images_dir` that is not valid UTF-8).
std::optional<std::string> settings_to_json(const Settings& settings);
expected<Settings, JsonError> settings_from_json(std::string_view bytes);

std::string pacer_to_json(const Pacer& pacer);
expected<Pacer, JsonError> pacer_from_json(std::string_view bytes);

}  // namespace quiravel
