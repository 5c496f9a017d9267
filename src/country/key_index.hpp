#pragma once
// A read-only hash index from text keys to entity numbers, laid out flat (one slot array and one
// text arena) so that a probe touches one or two cache lines. Built once from a finished map;
// the country lookup probes it for every card.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quiravel {

// A 12-bit number made of the first two bytes of a text of at least two bytes (six low bits of
// each): the slot of CountryTable::prefix_reach. Texts that share a slot only make the reach
// larger, never wrong.
inline constexpr std::size_t prefix_reach_slots = 4096;
constexpr std::size_t two_bytes(std::string_view s) noexcept {
  return ((std::size_t{static_cast<unsigned char>(s[0])} & 0x3F) << 6) |
         (std::size_t{static_cast<unsigned char>(s[1])} & 0x3F);
}

class KeyIndex {
 public:
  // FNV-1a, which can be extended one byte at a time: the hashes of all prefixes of a call come
  // from one pass over it.
  static constexpr std::uint64_t hash_start = 14695981039346656037ull;
  static constexpr std::uint64_t hash_step(std::uint64_t h, char c) noexcept {
    return (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  static constexpr std::uint64_t hash(std::string_view s) noexcept {
    std::uint64_t h = hash_start;
    for (const char c : s) h = hash_step(h, c);
    return h;
  }

  template <class Map>
  void build(const Map& map) {
    std::size_t capacity = 16;
    while (capacity < map.size() * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    arena_.clear();
    mask_ = capacity - 1;
    for (const auto& [key, value] : map) insert(key, value);
  }

  bool empty() const noexcept { return slots_.empty(); }

  // The value stored under `key`, whose hash is `h`; null when there is none.
  const std::uint32_t* find(std::string_view key, std::uint64_t h) const noexcept {
    if (slots_.empty()) return nullptr;
    const std::uint32_t tag = tag_of(h);
    for (std::size_t i = static_cast<std::size_t>(h) & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (s.tag == 0) return nullptr;
      if (s.tag == tag && s.length == key.size() && std::string_view(arena_).substr(s.offset, s.length) == key) {
        return &s.value;
      }
    }
  }

 private:
  struct Slot {
    std::uint32_t tag = 0;  // 0: empty
    std::uint32_t value = 0;
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
  };

  static std::uint32_t tag_of(std::uint64_t h) noexcept { return static_cast<std::uint32_t>(h >> 32) | 1u; }

  void insert(std::string_view key, std::uint32_t value) {
    const std::uint64_t h = hash(key);
    std::size_t i = static_cast<std::size_t>(h) & mask_;
    while (slots_[i].tag != 0) i = (i + 1) & mask_;
    slots_[i] = Slot{tag_of(h), value, static_cast<std::uint32_t>(arena_.size()), static_cast<std::uint32_t>(key.size())};
    arena_.append(key);
  }

  std::vector<Slot> slots_;
  std::string arena_;
  std::size_t mask_ = 0;
};

}  // namespace quiravel
