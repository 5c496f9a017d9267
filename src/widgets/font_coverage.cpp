#include "widgets/font_coverage.hpp"

#include <stb_truetype.h>

namespace quiravel {

std::optional<GlyphCoverage> read_glyph_coverage(std::string_view font_bytes) {
  // The table directory alone is 12 bytes; stb_truetype trusts what it is given beyond that.
  if (font_bytes.size() < 12) return std::nullopt;
  const auto* data = reinterpret_cast<const unsigned char*>(font_bytes.data());
  const int offset = stbtt_GetFontOffsetForIndex(data, 0);
  if (offset < 0 || static_cast<std::size_t>(offset) >= font_bytes.size()) return std::nullopt;
  stbtt_fontinfo info{};
  if (stbtt_InitFont(&info, data, offset) == 0) return std::nullopt;
  GlyphCoverage coverage;
  for (char32_t cp = 0x20; cp < 0x10000; ++cp) {
    if (stbtt_FindGlyphIndex(&info, static_cast<int>(cp)) != 0) coverage.add(cp);
  }
  return coverage;
}

}  // namespace quiravel
