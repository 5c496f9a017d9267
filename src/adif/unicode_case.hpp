#pragma once
// Unicode letter case for every script: the case properties, the word characters of the title
// case and the full case mappings (one character may become several). The tables are generated
// at build time from the Unicode Character Database (cmake/unicode_case_table.cmake).

#include <cstddef>
#include <string>

namespace quiravel {

namespace unicode_data {

struct CodeRange {
  char32_t first;
  char32_t last;
};

// A code point with a simple (one-to-one) mapping; a side without one maps to the code point.
struct SimpleCase {
  char32_t code;
  char32_t upper;
  char32_t lower;
};

// An unconditional one-to-many mapping; unused places are 0.
struct SpecialCase {
  char32_t code;
  char32_t lower[3];
  char32_t upper[3];
};

// Each table sorted by code point; the ranges do not overlap.
extern const CodeRange lowercase[];  // the Lowercase property
extern const std::size_t lowercase_count;
extern const CodeRange cased[];  // the Cased property
extern const std::size_t cased_count;
extern const CodeRange case_ignorable[];  // the Case_Ignorable property
extern const std::size_t case_ignorable_count;
extern const CodeRange word[];  // letters, marks and numbers (general categories L, M and N)
extern const std::size_t word_count;
extern const SimpleCase simple_case[];
extern const std::size_t simple_case_count;
extern const SpecialCase special_case[];
extern const std::size_t special_case_count;
extern const char version[];  // of the Unicode Character Database the tables come from

}  // namespace unicode_data

bool is_unicode_lowercase(char32_t c) noexcept;
bool is_unicode_cased(char32_t c) noexcept;
bool is_unicode_case_ignorable(char32_t c) noexcept;
// A letter, a combining mark or a number.
bool is_unicode_letter_mark_or_number(char32_t c) noexcept;

// Appends the full upper-case or lower-case mapping of `c`, without context (the final form of
// the Greek sigma is the caller's to choose).
void append_unicode_upper(std::string& out, char32_t c);
void append_unicode_lower(std::string& out, char32_t c);

}  // namespace quiravel
