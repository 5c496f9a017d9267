#pragma once
// The program's look: three font families baked at every size the window uses, five text
// styles, the light theme with the palette, fixed spacing and corner radii. Installed once into
// the ImGui context before the first frame; nothing changes afterwards.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <imgui.h>

#include "platform/fonts.hpp"

namespace quiravel {

enum class FontFamily : std::uint8_t {
  Proportional,  // ordinary text
  Semi,          // semibold: headings, section titles, badges, primary buttons
  Num,           // figures and call signs
};

enum class TextStyle : std::uint8_t { Small, Body, Button, Heading, Monospace };

struct TextStyleFont {
  float size;
  FontFamily family;
};

constexpr TextStyleFont text_style_face(TextStyle style) noexcept {
  switch (style) {
    case TextStyle::Small: return {12.5f, FontFamily::Proportional};
    case TextStyle::Body: return {14.5f, FontFamily::Proportional};
    case TextStyle::Button: return {14.5f, FontFamily::Proportional};
    case TextStyle::Heading: return {24.0f, FontFamily::Semi};
    case TextStyle::Monospace: return {14.5f, FontFamily::Num};
  }
  return {14.5f, FontFamily::Proportional};
}

// The sizes baked for each family: every size the pages and widgets name. Other sizes (the
// card preview's scaled texts) draw with the nearest baked font, scaled.
inline constexpr std::array proportional_font_sizes{11.5f, 12.0f, 12.5f, 13.0f, 13.5f, 14.0f, 14.5f, 15.0f};
inline constexpr std::array semi_font_sizes{11.5f, 12.0f, 12.5f, 13.0f, 13.5f, 14.0f, 14.5f,
                                            15.0f, 16.0f, 17.0f, 18.0f, 19.0f, 20.0f, 24.0f};
inline constexpr std::array num_font_sizes{12.5f, 13.0f, 13.5f, 14.0f, 14.5f, 15.5f,
                                           16.0f, 18.0f, 20.0f, 21.0f, 28.0f, 34.0f};
std::span<const float> baked_font_sizes(FontFamily family) noexcept;

// How far the figures face is drawn below where it is laid out, at `size` (only drawn: line
// height and layout stay). Bahnschrift (a file name beginning with "bahn") drops by 0.15 of
// the size rounded to whole pixels; any other figures face is moved so that its baseline meets the regular face's
// baseline at the same size, since figures and text share rows everywhere. 0 when a face's
// metrics cannot be read.
float figures_shift(const FontFile& figures, const FontFile* regular, float size);

// A face's vertical metrics in font units, from its `hhea` table; none for a file that is no
// TrueType or OpenType font.
struct FaceMetrics {
  int ascender;
  int descender;  // negative below the baseline
};
std::optional<FaceMetrics> read_face_metrics(std::string_view font_bytes) noexcept;

// The font files of the three roles and of the fallback; a missing one is none.
struct FontFiles {
  std::optional<FontFile> regular;
  std::optional<FontFile> semibold;
  std::optional<FontFile> figures;
  std::optional<FontFile> fallback;
};
FontFiles read_program_font_files();

// The code points every font covers: Basic Latin, Latin-1, every character of every cell of
// the translation table, "…", "·", "×" and U+FFFD; as ImGui's zero-terminated list of inclusive
// ranges. The same array for the life of the process.
const std::vector<ImWchar>& program_glyph_ranges();

// Adds one font per (family, baked size) to `atlas` and builds it. Each font is the family's
// file with the fallback merged behind it; a family whose file is missing is the fallback
// alone, and without a fallback ImGui's own font. The bytes of `files` are kept alive for the
// atlas. The atlas's first font is body text (the default font).
void add_program_fonts(ImFontAtlas& atlas, FontFiles files);

// Once, before the first frame, in the current context: reads the font files, adds the fonts
// to the context's atlas (unless it already holds them: a shared atlas), chooses the light
// theme and applies `apply_theme_style`. Cannot fail; missing files fall back as above.
void setup_fonts_and_style();
void setup_fonts_and_style(FontFiles files);

// The theme's sizes, spacing, scroll bars and colours on `style` (from the light defaults).
void apply_theme_style(ImGuiStyle& style);

// A font of the current context's atlas: the baked one of that family nearest to `size`.
// Draw with the size asked for (`ImDrawList::AddText(font, size, ...)`) to scale exactly.
ImFont* font_for(FontFamily family, float size) noexcept;
// The same in a given atlas; none when `add_program_fonts` did not fill it.
ImFont* font_in_atlas(const ImFontAtlas& atlas, FontFamily family, float size) noexcept;
ImFont* num_font(float size) noexcept;
ImFont* semi_font(float size) noexcept;
ImFont* body_font(float size) noexcept;
ImFont* text_style_font(TextStyle style) noexcept;

// Pushes the baked font of (family, size) for ImGui's own widgets drawn inside the scope.
class FontScope {
 public:
  FontScope(FontFamily family, float size);
  explicit FontScope(TextStyle style);
  ~FontScope();
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;
};

}  // namespace quiravel
