#pragma once
// Which letters a font file can draw: the code points of the Basic Multilingual Plane (all that
// the window's 16-bit glyph tables hold) that its first face maps to a glyph.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quiravel {

class GlyphCoverage {
 public:
  bool has(char32_t cp) const noexcept { return cp < 0x10000 && ((bits_[cp >> 6] >> (cp & 63)) & 1u) != 0; }
  void add(char32_t cp) noexcept {
    if (cp < 0x10000) bits_[cp >> 6] |= std::uint64_t{1} << (cp & 63);
  }

 private:
  std::array<std::uint64_t, 0x10000 / 64> bits_{};
};

// None for bytes that are no TrueType or OpenType font (or collection).
std::optional<GlyphCoverage> read_glyph_coverage(std::string_view font_bytes);

}  // namespace quiravel
