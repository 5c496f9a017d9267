/*
 * Finds a contact's match key in a set by comparing fields rather than text. A key that
 * split_match_key accepts goes into an open-addressing table over fields_, and one it refuses goes
 * into the text map odd_; both take their numbers from count_, so these follow the order of
 * insertion across the two. A lookup tries the fields first and writes the contact's key text only
 * when odd_ holds something.
 */
#include "model/key_probe.hpp"

#include "model/log_index.hpp"

namespace quiravel {
namespace {

// Rounds down for negative seconds too, where plain division would round towards zero: -1 and -60
// both give minute -1, and -61 gives -2.
std::int64_t minute_of(DateTime t) noexcept { return t.secs >= 0 ? t.secs / 60 : -((-t.secs + 59) / 60); }

}  // namespace

KeyFields key_fields_of(const Qso& q) noexcept {
  return {q.call, q.band, normalize_mode(effective_mode(q)), minute_of(q.when)};
}

std::optional<KeyFields> split_match_key(std::string_view key) noexcept {
  std::string_view part[4];
  for (int k = 0; k < 3; ++k) {
    const std::size_t bar = key.find('|');
    if (bar == std::string_view::npos) return std::nullopt;
    part[k] = key.substr(0, bar);
    key.remove_prefix(bar + 1);
  }
  part[3] = key;
  if (part[3].find('|') != std::string_view::npos || part[1].size() != 12) return std::nullopt;
  unsigned v[12];
  for (std::size_t k = 0; k < 12; ++k) {
    const char c = part[1][k];
    if (c < '0' || c > '9') return std::nullopt;
    v[k] = static_cast<unsigned>(c - '0');
  }
  const std::int64_t y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
  const unsigned m = v[4] * 10 + v[5], d = v[6] * 10 + v[7], h = v[8] * 10 + v[9], mi = v[10] * 10 + v[11];
  if (!is_valid_date(y, m, d) || h > 23 || mi > 59) return std::nullopt;
  return KeyFields{part[0], part[2], part[3], minute_of(make_date_time(y, m, d, h, mi))};
}

KeyProbe::KeyProbe(std::size_t expected) {
  // A power of two, so that mask_ can wrap a position, and at least twice the expected keys: 10
  // expected give 32 places.
  std::size_t size = 16;
  while (size < 2 * expected) size *= 2;
  entries_.resize(size);
  mask_ = size - 1;
}

std::optional<std::size_t> KeyProbe::find_fields(const KeyFields& key, std::uint64_t sign) const noexcept {
  // The probe ends at the first empty place; insert_fields keeps the table at most half full, so
  // there is one.
  for (std::size_t at = sign & mask_; entries_[at].sign != 0; at = (at + 1) & mask_) {
    if (entries_[at].sign == sign && fields_[entries_[at].slot] == key) return slot_of_field_[entries_[at].slot];
  }
  return std::nullopt;
}

void KeyProbe::grow() {
  std::vector<Entry> old = std::move(entries_);
  entries_.assign(old.size() * 2, Entry{});
  mask_ = entries_.size() - 1;
  for (const Entry& e : old) {
    if (e.sign == 0) continue;
    // The stored sign gives the new place without hashing the fields again, and the keys are
    // already distinct, so the first empty place will do.
    std::size_t at = e.sign & mask_;
    while (entries_[at].sign != 0) at = (at + 1) & mask_;
    entries_[at] = e;
  }
}

std::size_t KeyProbe::insert_fields(const KeyFields& fields) {
  const std::uint64_t sign = key_sign(fields);
  if (const auto found = find_fields(fields, sign)) return *found;
  // Must come before a place is sought, since growing changes mask_ and moves the entries. With 16
  // places, the ninth key doubles the table to 32.
  if (2 * (fields_.size() + 1) > entries_.size()) grow();
  std::size_t at = sign & mask_;
  while (entries_[at].sign != 0) at = (at + 1) & mask_;
  entries_[at] = {sign, static_cast<std::uint32_t>(fields_.size())};
  fields_.push_back(fields);
  // The number differs from the index in fields_ once odd_ has taken one.
  slot_of_field_.push_back(static_cast<std::uint32_t>(count_));
  return count_++;
}

std::size_t KeyProbe::insert(std::string_view key) {
  if (const std::optional<KeyFields> fields = split_match_key(key)) return insert_fields(*fields);
  const auto [it, added] = odd_.try_emplace(key, count_);
  if (added) ++count_;
  return it->second;
}

std::optional<std::size_t> KeyProbe::find(const Qso& q, std::string& scratch) const {
  const KeyFields fields = key_fields_of(q);
  return find(q, fields, fields_.empty() ? 0 : key_sign(fields), scratch);
}

std::optional<std::size_t> KeyProbe::find(const Qso& q, const KeyFields& fields, std::uint64_t sign,
                                          std::string& scratch) const {
  if (!fields_.empty()) {
    if (const auto found = find_fields(fields, sign)) return found;
  }
  if (odd_.empty()) return std::nullopt;
  scratch.clear();
  append_qso_match_key(scratch, q);
  if (const auto it = odd_.find(std::string_view(scratch)); it != odd_.end()) return it->second;
  return std::nullopt;
}

std::uint64_t key_sign(const KeyFields& k) noexcept {
  // The call and the minute tell nearly every key apart; band and mode are left to the
  // comparison of the fields.
  std::uint64_t v = call_hash(k.call) * 0x9E3779B97F4A7C15ULL ^ static_cast<std::uint64_t>(k.minute);
  v = (v ^ (v >> 31)) * 0xBF58476D1CE4E5B9ULL;  // spread the bits a table index takes
  v ^= v >> 29;
  // 0 marks an empty entry, so no key may have it as its sign.
  return v == 0 ? 1 : v;
}

bool key_fields_ambiguous(const KeyFields& k) noexcept {
  return k.call.find('|') != std::string_view::npos || k.band.find('|') != std::string_view::npos ||
         k.mode.find('|') != std::string_view::npos;
}

}  // namespace quiravel
