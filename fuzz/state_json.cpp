// The state-file readers never crash; they agree with the reader they replaced (the oracle:
// the same verdict on every text, the same records on those both accept); and whatever they
// accept writes back to bytes that read back to the same record and write again to the same
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dom_reader/dom_reader.hpp"
#include "model/records_json.hpp"

namespace {

template <class Read, class Oracle, class Write>
void check(std::string_view input, Read read, Oracle oracle, Write write) {
  const auto first = read(input);
  const auto expected = oracle(input);
  if (first.has_value() != expected.has_value()) std::abort();
  if (!first) return;
  if (!(*first == *expected)) std::abort();
  const auto bytes = write(*first);
  const auto second = read(bytes);
  if (!second || !(*second == *first) || write(*second) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quiravel;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check(
      input, [](std::string_view b) { return account_data_from_json(b); },
      [](std::string_view b) { return oracle::account_data_from_json(b); }, account_data_to_json);
  check(input, pacer_from_json, oracle::pacer_from_json, pacer_to_json);
  check(input, settings_from_json, oracle::settings_from_json,
        [](const Settings& s) { return settings_to_json(s).value_or(std::string{}); });
  return 0;
}
