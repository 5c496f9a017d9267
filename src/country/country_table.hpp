#pragma once
// The country file (the common cty.dat layout) and the country of each card.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "country/key_index.hpp"
#include "model/keys.hpp"
#include "model/records.hpp"

namespace quiravel {

// Position of an entity in `CountryTable::names`.
using EntityIndex = std::uint32_t;
using EntityMap = std::unordered_map<std::string, EntityIndex, KeyHash, std::equal_to<>>;

// A parsed country file; never changed once built. Map keys are in ASCII capitals without
// white space.
struct CountryTable {
  std::vector<std::string> names;  // entity names in file order
  EntityMap calls;                 // exact calls (alias entries written with "=")
  EntityMap prefixes;              // call-sign prefixes
  std::size_t max_prefix_len = 0;  // bytes of the longest alias-list prefix
  // Flat copies of `calls` and `prefixes` that the lookup probes; made by parse_country_file
  // (or index_country_table). Without them the lookup uses the maps.
  KeyIndex call_index;
  KeyIndex prefix_index;
  // By the first two bytes of a call (two_bytes), the length of the longest prefix of two or
  // more bytes that may begin with them (0: none; 255: any length), so the lookup skips lengths
  // that cannot match.
  std::vector<std::uint8_t> prefix_reach;

  // A table without entities counts as no table at all.
  bool valid() const noexcept { return !names.empty(); }
};

// The text of a country file from its bytes, however they came (disk or download): UTF-8 with
// every invalid sequence replaced by U+FFFD.
std::string decode_country_file(std::string bytes);

// Builds the table; never fails. Records it cannot use are skipped, so a text without usable
// records gives a table without entities. A leading byte-order mark is ignored.
CountryTable parse_country_file(std::string_view text);

// Makes the lookup indexes of a table filled by other means than parse_country_file.
void index_country_table(CountryTable& table);

// Call → country of the user's log: for each entry with a country, its call as stored; a later
// entry replaces an earlier one. The views point into `log`, which must outlive the map.
using CallCountryMap = std::unordered_map<std::string_view, std::string_view>;
CallCountryMap log_call_countries(const LogList& log);

// The country of one card: the table's answer for its call, else the log's country for the
// call, else the card's own. `scratch` is a buffer reused between calls; the result points into
// the table, the map or the card.
std::string_view card_country(const Card& card, const CountryTable* table, const CallCountryMap& log_countries,
                              std::string& scratch);

// The country of every card, in card order. `table` may be null (no country file).
std::vector<std::string> lookup_card_countries(const CardList& cards, const CountryTable* table,
                                               const CallCountryMap& log_countries);

}  // namespace quiravel
