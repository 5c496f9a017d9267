/*
 * Answers case questions about single code points and appends their mappings as UTF-8, by binary
 * search in the sorted Unicode tables. The property tests share one range search; the two
 * appending functions share one mapping routine and differ only in the members they pass to it.
 */
#include "adif/unicode_case.hpp"

#include <algorithm>
#include <span>

#include "model/text.hpp"

namespace quiravel {

namespace {

using namespace unicode_data;

bool in_ranges(const CodeRange* table, std::size_t count, char32_t c) noexcept {
  const std::span<const CodeRange> ranges(table, count);
  // Finds the first range that starts after c, so the one before it is the only range that can
  // hold c; with none before it, c lies below the whole table.
  const auto it = std::upper_bound(ranges.begin(), ranges.end(), c,
                                   [](char32_t v, const CodeRange& r) { return v < r.first; });
  return it != ranges.begin() && c <= std::prev(it)->last;
}

template <class Row>
const Row* find_code(const Row* table, std::size_t count, char32_t c) noexcept {
  const std::span<const Row> rows(table, count);
  const auto it = std::lower_bound(rows.begin(), rows.end(), c, [](const Row& r, char32_t v) { return r.code < v; });
  return it != rows.end() && it->code == c ? &*it : nullptr;
}

// A special row replaces the simple mapping, hence the early return; its zero places are skipped,
// so U+00DF in upper case gives two letters, not three. A code point in neither table is appended
// unchanged.
void append_mapping(std::string& out, char32_t c, const char32_t (SpecialCase::*full)[3],
                    char32_t SimpleCase::*simple) {
  if (const SpecialCase* s = find_code(special_case, special_case_count, c)) {
    for (const char32_t m : s->*full) {
      if (m != 0) append_utf8(out, m);
    }
    return;
  }
  const SimpleCase* row = find_code(simple_case, simple_case_count, c);
  append_utf8(out, row != nullptr ? row->*simple : c);
}

}  // namespace

bool is_unicode_lowercase(char32_t c) noexcept { return in_ranges(lowercase, lowercase_count, c); }
bool is_unicode_cased(char32_t c) noexcept { return in_ranges(cased, cased_count, c); }
bool is_unicode_case_ignorable(char32_t c) noexcept { return in_ranges(case_ignorable, case_ignorable_count, c); }
bool is_unicode_letter_mark_or_number(char32_t c) noexcept { return in_ranges(word, word_count, c); }

void append_unicode_upper(std::string& out, char32_t c) { append_mapping(out, c, &SpecialCase::upper, &SimpleCase::upper); }
void append_unicode_lower(std::string& out, char32_t c) { append_mapping(out, c, &SpecialCase::lower, &SimpleCase::lower); }

}  // namespace quiravel
