// The state-file readers never crash, and whatever they accept writes back to bytes that read
// back to the same record and write again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/records_json.hpp"

namespace {

template <class Read, class Write>
void round_trip(std::string_view input, Read read, Write write) {
  const auto first = read(input);
  if (!first) return;
  const auto bytes = write(*first);
  const auto second = read(bytes);
  if (!second || !(*second == *first) || write(*second) != bytes) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quiravel;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  round_trip(
      input, [](std::string_view b) { return account_data_from_json(b); }, account_data_to_json);
  round_trip(input, pacer_from_json, pacer_to_json);
  round_trip(input, settings_from_json, [](const Settings& s) { return settings_to_json(s).value_or(std::string{}); });
  return 0;
}
