#pragma once
// A set of match keys that answers "is this contact's key in it?" without writing the
// contact's key: the keys are taken apart once into their fields (call, minute, band, mode),
// and a contact is looked up by its own fields. Asked once per card over tens of thousands of
// cards (the image queue, the ticked rows, the contacts waiting for their upload), it costs a
// hash of the call and one probe into a compact array instead of a key text per card.

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/keys.hpp"
#include "model/records.hpp"

namespace quiravel {

// The parts of a match key: call, minute of the contact time, band and (normalised) mode.
struct KeyFields {
  std::string_view call, band, mode;
  std::int64_t minute = 0;
  friend bool operator==(const KeyFields&, const KeyFields&) = default;
};

// The fields of a contact's match key; they refer to the contact.
KeyFields key_fields_of(const Qso& q) noexcept;

// The parts of a key as a contact without "|" in its fields writes it: exactly three "|" and a
// time of twelve digits that is a real date and time. None for any other key, which only a
// contact with "|" in a field (or a year past 9999) could have. They refer to `key`.
std::optional<KeyFields> split_match_key(std::string_view key) noexcept;

// The keys, each distinct key numbered from 0 in the order it was added. The texts added must
// outlive the probe (it keeps views of them).
class KeyProbe {
 public:
  explicit KeyProbe(std::size_t expected = 0);

  // Adds `key` unless it is there already; returns its number.
  std::size_t insert(std::string_view key);
  // The same with a key taken apart (the texts it refers to must outlive the probe).
  std::size_t insert_fields(const KeyFields& fields);

  // The number of the contact's key, or none. `scratch` is a buffer for the contact's key
  // text, written only when a key was added that its fields cannot be compared with.
  std::optional<std::size_t> find(const Qso& q, std::string& scratch) const;
  // The same with the contact's fields and their sign (key_sign) already worked out.
  std::optional<std::size_t> find(const Qso& q, const KeyFields& fields, std::uint64_t sign, std::string& scratch) const;
  bool contains(const Qso& q, std::string& scratch) const { return find(q, scratch).has_value(); }

  bool empty() const noexcept { return count_ == 0; }
  std::size_t size() const noexcept { return count_; }

 private:
  struct Entry {
    std::uint64_t sign = 0;  // 0: empty
    std::uint32_t slot = 0;
  };
  std::optional<std::size_t> find_fields(const KeyFields& key, std::uint64_t sign) const noexcept;
  void grow();

  std::vector<Entry> entries_;
  std::size_t mask_ = 0;
  std::vector<KeyFields> fields_;
  std::vector<std::uint32_t> slot_of_field_;  // the number of each entry of fields_
  std::unordered_map<std::string_view, std::size_t, KeyHash, std::equal_to<>> odd_;  // keys split_match_key refuses
  std::size_t count_ = 0;
};

// A number made from a key's fields: equal keys give equal numbers, keys of different calls or
// minutes seldom do (keys that differ only in band or mode always do).
std::uint64_t key_sign(const KeyFields& k) noexcept;
// Whether the key text of a contact with these fields could also be another contact's (a "|"
// in its call, band or mode): such a key cannot be told by its fields alone.
bool key_fields_ambiguous(const KeyFields& k) noexcept;

// Whether no two of the contacts share a match key, and every key can be told by its fields.
// `signs` holds key_sign of each contact's fields, in order, or 0 for a contact whose fields
// are ambiguous; `fields(i)` gives the fields of contact i, read only for equal signs.
template <class Fields>
bool keys_unique(const std::vector<std::uint64_t>& signs, Fields fields);

template <class Fields>
bool keys_unique(const std::vector<std::uint64_t>& signs, Fields fields) {
  // An open-addressing table of the signs: equal signs meet in it, and only they compare fields.
  struct Slot {
    std::uint64_t sign = 0;  // 0: empty
    std::size_t index = 0;
  };
  std::size_t size = 16;
  while (size < 2 * signs.size()) size *= 2;
  std::vector<Slot> table(size);
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < signs.size(); ++i) {
    if (signs[i] == 0) return false;
    std::size_t at = signs[i] & mask;
    for (; table[at].sign != 0; at = (at + 1) & mask) {
      if (table[at].sign == signs[i] && fields(table[at].index) == fields(i)) return false;
    }
    table[at] = {signs[i], i};
  }
  return true;
}

}  // namespace quiravel
