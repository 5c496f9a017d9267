#pragma once
// The translation table: every Italian text of the program with its English and Spanish
// text, compiled into the program.

#include <array>
#include <cstddef>
#include <string_view>

namespace quiravel {

// `it` is the Italian source text and the lookup key; `en` and `es` are its translations.
// In every row the three texts hold the same "{}" placeholders in the same order and the same
// leading and trailing spaces.
struct TranslationRow {
  std::string_view it;
  std::string_view en;
  std::string_view es;
};

inline constexpr std::size_t translation_row_count = 452;

// No two rows share an Italian text and no cell is empty.
extern const std::array<TranslationRow, translation_row_count> TRANSLATIONS;

}  // namespace quiravel
