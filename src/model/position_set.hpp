#pragma once
// A set of positions in a list (the cards whose key is in the image queue): one bit a position,
// so making it, asking it and letting it go cost next to nothing beside a set of nodes, which a
// rebuild of ten thousand queued cards would allocate and free one by one.

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <vector>

namespace quiravel {

class PositionSet {
 public:
  PositionSet() = default;
  PositionSet(std::initializer_list<std::size_t> positions) {
    for (const std::size_t p : positions) insert(p);
  }

  bool contains(std::size_t p) const noexcept { return p < bits_.size() && bits_[p]; }
  void insert(std::size_t p) {
    if (p >= bits_.size()) bits_.resize(std::max(p + 1, 2 * bits_.size()));
    if (!bits_[p]) {
      bits_[p] = true;
      ++count_;
    }
  }
  void erase(std::size_t p) noexcept {
    if (contains(p)) {
      bits_[p] = false;
      --count_;
    }
  }
  // Room for positions below `size` without growing.
  void reserve(std::size_t size) {
    if (size > bits_.size()) bits_.resize(size);
  }
  std::size_t size() const noexcept { return count_; }
  bool empty() const noexcept { return count_ == 0; }

  // The same positions, whatever room either has.
  friend bool operator==(const PositionSet& a, const PositionSet& b) noexcept {
    if (a.count_ != b.count_) return false;
    const std::size_t n = std::min(a.bits_.size(), b.bits_.size());
    for (std::size_t p = 0; p < n; ++p) {
      if (a.bits_[p] != b.bits_[p]) return false;
    }
    return true;  // equal counts: nothing is set beyond the shorter one
  }

 private:
  std::vector<bool> bits_;
  std::size_t count_ = 0;
};

}  // namespace quiravel
