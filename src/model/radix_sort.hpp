#pragma once
// A stable least-significant-digit radix sort, for the large lists the rebuilds sort by a
// number (log times, row ranks): a few passes over the list instead of n log n comparisons.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace quiravel {

// Sorts `list` stably by the digits `digit(item, d)` for d from `digits` - 1 (most significant)
// down to 0, each below 2^`bits`. A digit that is the same for every item costs no pass.
template <unsigned bits, unsigned digits, class T, class Digit>
void radix_sort(std::vector<T>& list, Digit digit) {
  constexpr std::size_t buckets = std::size_t{1} << bits;
  std::vector<std::size_t> counts(digits * buckets, 0);
  for (const T& e : list) {
    for (unsigned d = 0; d < digits; ++d) ++counts[d * buckets + digit(e, d)];
  }
  std::vector<T> other(list.size());
  for (unsigned d = 0; d < digits; ++d) {
    std::size_t* c = counts.data() + d * buckets;
    if (std::find(c, c + buckets, list.size()) != c + buckets) continue;  // one value for all
    std::size_t sum = 0;
    for (std::size_t b = 0; b < buckets; ++b) sum += std::exchange(c[b], sum);
    for (const T& e : list) other[c[digit(e, d)]++] = e;
    list.swap(other);
  }
}

}  // namespace quiravel
