/*
 * Builds the text by which contacts are matched and applies the mode rules behind it. The key and
 * modes_match both take the effective mode first and normalise it afterwards, so a submode of USB
 * counts as SSB. The maps and key lists all write their keys through append_qso_match_key, so they
 * can be compared byte for byte.
 */
#include "model/keys.hpp"

namespace quiravel {

std::string_view normalize_mode(std::string_view mode) noexcept {
  if (mode == "USB" || mode == "LSB") return "SSB";
  if (mode == "BPSK31") return "PSK31";
  return mode;
}

std::string_view effective_mode(const Qso& q) noexcept {
  return q.submode.empty() ? std::string_view(q.mode) : std::string_view(q.submode);
}

void append_qso_match_key(std::string& out, const Qso& q) {
  out.append(q.call);
  out.push_back('|');
  append_key_minutes(out, q.when);
  out.push_back('|');
  out.append(q.band);
  out.push_back('|');
  out.append(normalize_mode(effective_mode(q)));
}

std::string qso_match_key(const Qso& q) {
  std::string out;
  out.reserve(q.call.size() + q.band.size() + 24);
  append_qso_match_key(out, q);
  return out;
}

bool modes_match(const Qso& a, const Qso& b) noexcept {
  if (normalize_mode(effective_mode(a)) == normalize_mode(effective_mode(b))) return true;
  // Two different submodes settle it: MFSK with FT4 does not match MFSK with JS8, but it does
  // match MFSK without a submode.
  if (!a.submode.empty() && !b.submode.empty()) return false;
  return normalize_mode(a.mode) == normalize_mode(b.mode);
}

std::string default_report(const Qso& q) {
  const std::string_view m = effective_mode(q);
  // The mode is compared before normalisation, so USB, LSB and, below, BPSK31 need entries of
  // their own.
  for (const std::string_view phone : {"SSB", "USB", "LSB", "FM", "AM"}) {
    if (m == phone) return "59";
  }
  for (const std::string_view keyed : {"CW", "RTTY", "PSK", "PSK31", "PSK63", "BPSK31"}) {
    if (m == keyed) return "599";
  }
  return {};
}

namespace {

template <class List>
KeyMap key_index(const List& list) {
  KeyMap map;
  map.reserve(list.size());
  std::string key;
  for (std::size_t i = 0; i < list.size(); ++i) {
    key.clear();
    append_qso_match_key(key, list[i].qso);
    map.insert_or_assign(key, i);
  }
  return map;
}

}  // namespace

KeyMap card_key_index(const CardList& cards) { return key_index(cards); }
KeyMap log_key_index(const LogList& log) { return key_index(log); }

std::vector<std::string> card_keys_at(const CardList& cards, const std::vector<std::size_t>& positions) {
  std::vector<std::string> keys;
  keys.reserve(positions.size());
  for (const std::size_t p : positions) {
    // A skipped position leaves no gap, so the result can be shorter than `positions`.
    if (p < cards.size()) keys.push_back(qso_match_key(cards[p].qso));
  }
  return keys;
}

}  // namespace quiravel
