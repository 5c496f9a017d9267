#pragma once
// The QSO match key, by which cards, log entries, the image queue, selections and the large
// card view name one contact, and the mode rules that go with it.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/records.hpp"

namespace quiravel {

// "USB" and "LSB" read as "SSB", "BPSK31" as "PSK31"; any other text unchanged (exact bytes).
std::string_view normalize_mode(std::string_view mode) noexcept;

// The submode when there is one, else the mode.
std::string_view effective_mode(const Qso& q) noexcept;

// call | YYYYMMDDHHMM | band | normalised effective mode. Nothing is escaped.
std::string qso_match_key(const Qso& q);
void append_qso_match_key(std::string& out, const Qso& q);

// Whether the modes of two contacts count as the same: equal normalised effective modes; else,
// when not both name a submode, equal normalised modes.
bool modes_match(const Qso& a, const Qso& b) noexcept;

// The usual signal report of the contact's effective mode: "59" for phone, "599" for CW and
// the classic keyboard modes, empty otherwise.
std::string default_report(const Qso& q);

// Hash map from match key to list position, with lookups by string_view.
struct KeyHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using KeyMap = std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>>;

// A set of match keys (ticked rows, the keys found in an answer), with string_view look-ups.
using KeySet = std::unordered_set<std::string, KeyHash, std::equal_to<>>;

// Key maps of a card list and of a log: for a key given twice, the later position wins.
KeyMap card_key_index(const CardList& cards);
KeyMap log_key_index(const LogList& log);

// The match keys of the cards at `positions`, in that order (positions past the list skipped).
std::vector<std::string> card_keys_at(const CardList& cards, const std::vector<std::size_t>& positions);

}  // namespace quiravel
