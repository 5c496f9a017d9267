// The country file reader never crashes, builds a table whose every entry names an entity, and
// the lookup of any call against it answers with an entity's name, the log's country or the
// card's own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "country/country_table.hpp"
#include "model/text.hpp"

namespace {

bool clean_key(std::string_view k) {
  for (const char c : k) {
    if ((c >= 'a' && c <= 'z') || quiravel::is_ascii_space(c)) return false;
  }
  return quiravel::is_valid_utf8(k);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quiravel;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const CountryTable table = parse_country_file(input);

  std::size_t longest = 0;
  for (const auto& name : table.names) {
    if (name.empty() || !is_valid_utf8(name)) std::abort();
  }
  for (const auto& [key, index] : table.calls) {
    if (index >= table.names.size() || !clean_key(key)) std::abort();
  }
  for (const auto& [key, index] : table.prefixes) {
    if (index >= table.names.size() || key.empty() || !clean_key(key)) std::abort();
    if (key.size() > longest) longest = key.size();
  }
  if (table.max_prefix_len > longest) std::abort();

  // Every line of the input is also tried as a call.
  const std::string text = to_valid_utf8(input);
  CallCountryMap log{{"LOG1", "Log land"}};
  std::string scratch;
  std::string_view rest = text;
  for (int i = 0; i < 64 && !rest.empty(); ++i) {
    const std::size_t end = rest.find('\n');
    Card card;
    card.qso.call = std::string(rest.substr(0, end));
    card.qso.country = "own";
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    const std::string_view answer = card_country(card, &table, log, scratch);
    bool known = answer == "own" || answer == "Log land";
    for (const auto& name : table.names) known = known || answer == name;
    if (!known) std::abort();
  }
  return 0;
}
