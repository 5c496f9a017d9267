#pragma once
// The country file (the common cty.dat layout) and the country of each card.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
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

// Call → country, for the calls of the user's log. It owns its texts, so it can be kept while
// the log it was made from changes or goes (the worker keeps it until the log changes). It is
// laid out flat, in parts that stand for consecutive stretches of the log, so that a large log
// is mapped on a few threads at once; a later part's answer wins, as a later log entry does.
class CallCountryMap {
 public:
  CallCountryMap() = default;
  CallCountryMap(std::initializer_list<std::pair<std::string_view, std::string_view>> pairs);

  // Maps `call` (as stored, no case change) to `country`, replacing what it mapped to.
  void assign(std::string_view call, std::string_view country);
  // The country of `call`, or none.
  std::optional<std::string_view> find(std::string_view call) const noexcept;
  bool empty() const noexcept;

 private:
  friend CallCountryMap log_call_countries(const LogList& log);

  struct Slot {
    std::uint32_t tag = 0;   // 0: empty; otherwise high bits of the call's hash, never 0
    std::uint32_t text = 0;  // offset in Part::texts of the call, followed by its country
    std::uint32_t call_size = 0;
    std::uint32_t country_size = 0;
  };
  // One probe array and one text arena.
  struct Part {
    std::vector<Slot> slots;
    std::string texts;
    std::size_t used = 0;

    std::string_view call(const Slot& s) const noexcept { return std::string_view(texts).substr(s.text, s.call_size); }
    std::string_view country(const Slot& s) const noexcept {
      return std::string_view(texts).substr(s.text + s.call_size, s.country_size);
    }
    void assign(std::uint64_t h, std::string_view call, std::string_view country);
    const Slot* find(std::uint64_t h, std::string_view call) const noexcept;
    // Room for `wanted` calls without growing.
    void reserve(std::size_t wanted);
  };

  static std::uint64_t hash(std::string_view s) noexcept;

  std::vector<Part> parts_ = std::vector<Part>(1);  // in log order
};

// The map of the user's log: for each entry with a country, its call as stored; a later entry
// replaces an earlier one.
CallCountryMap log_call_countries(const LogList& log);

// The country of one card: the table's answer for its call, else the log's country for the
// call, else the card's own. `scratch` is a buffer reused between calls; the result points into
// the table, the map or the card.
std::string_view card_country(const Card& card, const CountryTable* table, const CallCountryMap& log_countries,
                              std::string& scratch);

// The same in two steps, so that the log's map can be made while the first runs: the table's
// answer for each card (null where it has none, or without a table), then every card's
// country from those answers, the log's map and the card's own country.
std::vector<const std::string*> table_answers(const CardList& cards, const CountryTable* table);
std::vector<std::string> card_countries_from(const CardList& cards,
                                             const std::vector<const std::string*>& answers,
                                             const CallCountryMap& log_countries);

// The country of every card, in card order. `table` may be null (no country file). A large
// card list is split over a few short-lived threads.
std::vector<std::string> lookup_card_countries(const CardList& cards, const CountryTable* table,
                                               const CallCountryMap& log_countries);

}  // namespace quiravel
