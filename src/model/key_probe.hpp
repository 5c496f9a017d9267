#pragma once
// A set of match keys that answers "is this contact's key in it?" without writing the
// contact's key: the keys are taken apart once into their fields (call, minute, band, mode),
// and a contact is looked up by its own fields. Asked once per card over tens of thousands of
// cards (the image queue, the ticked rows, the contacts waiting for their upload), it costs a
// hash of the call and one probe into a compact array instead of a key text per card.

#include <cstddef>
#include <cstdint>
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

  // The number of the contact's key, or none. `scratch` is a buffer for the contact's key
  // text, written only when a key was added that its fields cannot be compared with.
  std::optional<std::size_t> find(const Qso& q, std::string& scratch) const;
  bool contains(const Qso& q, std::string& scratch) const { return find(q, scratch).has_value(); }

  bool empty() const noexcept { return count_ == 0; }
  std::size_t size() const noexcept { return count_; }

 private:
  struct Entry {
    std::uint64_t sign = 0;  // 0: empty
    std::uint32_t slot = 0;
  };
  static std::uint64_t sign_of(const KeyFields& k) noexcept;
  std::optional<std::size_t> find_fields(const KeyFields& key) const noexcept;
  void grow();

  std::vector<Entry> entries_;
  std::size_t mask_ = 0;
  std::vector<KeyFields> fields_;
  std::vector<std::uint32_t> slot_of_field_;  // the number of each entry of fields_
  std::unordered_map<std::string_view, std::size_t, KeyHash, std::equal_to<>> odd_;  // keys split_match_key refuses
  std::size_t count_ = 0;
};

}  // namespace quiravel
