#pragma once
// The program's look: three font families baked at every size the window uses, five text
// styles, the light theme with the palette, fixed spacing and corner radii. Installed once into
// the ImGui context before the first frame; nothing changes afterwards.

#include <array>
#include <cstdint>
#include <filesystem>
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

// The sizes baked for each family: every size the pages and widgets name. A size between two
// of them draws with the nearest, scaled; a size beyond the largest is large text (below).
inline constexpr std::array proportional_font_sizes{11.5f, 12.0f, 12.5f, 13.0f, 13.5f, 14.0f, 14.5f, 15.0f};
inline constexpr std::array semi_font_sizes{11.5f, 12.0f, 12.5f, 13.0f, 13.5f, 14.0f, 14.5f,
                                            15.0f, 16.0f, 17.0f, 18.0f, 19.0f, 20.0f, 24.0f};
inline constexpr std::array num_font_sizes{12.5f, 13.0f, 13.5f, 14.0f, 14.5f, 15.5f,
                                           16.0f, 18.0f, 20.0f, 21.0f, 28.0f, 34.0f};
std::span<const float> baked_font_sizes(FontFamily family) noexcept;

// Large text (the drawn preview card in the large card view): a size beyond a family's largest
// baked size is drawn from a font baked for it, at the first step of the ladder
// largest x 1.125^k at or above it, never stretched up. Such a font holds only the letters
// drawn at its size, and goes at a later bake when nothing was drawn at its size for a while.
inline constexpr float large_text_from = 1.04f;  // up to 4 % above the largest: the largest, scaled
inline constexpr float large_text_step = 1.125f;
// The size a large font is baked at for drawing at `size` (points); `size` itself when it is
// not large text.
float large_font_size(FontFamily family, float size) noexcept;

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

// The font files of the three roles and of the fallback; a missing one is none. `scripts` are
// the faces of further scripts, best first: each is read only when a letter that no face read
// so far has is shown.
struct FontFiles {
  std::optional<FontFile> regular;
  std::optional<FontFile> semibold;
  std::optional<FontFile> figures;
  std::optional<FontFile> fallback;
  std::vector<std::filesystem::path> scripts;
};
FontFiles read_program_font_files();

// The code points every font holds from the start: Basic Latin, Latin-1 (the no-break space
// included), every character of every cell of the translation table, "…", "·", "×" and U+FFFD;
// as ImGui's zero-terminated list of inclusive ranges. The same array for the life of the
// process.
const std::vector<ImWchar>& program_glyph_ranges();
// What the text family (the one names, messages, comments and paths are drawn in) holds from
// the start besides: Latin Extended-A and -B, Greek, Cyrillic. Any other letter, in any family,
// joins its family's fonts at the bake after the frame that first shows it.
inline constexpr std::array<ImWchar, 7> text_family_ranges{0x0100, 0x024F, 0x0370, 0x03FF, 0x0400, 0x04FF, 0};

// Adds one font per (family, baked size) to `atlas` and builds it, baked at size x `scale`
// pixels and drawn at size points (the window's content scale: pixels per point). Each font
// is the family's file with the fallback and the script faces merged behind it; a family whose
// file is missing is the fallback alone, and without a fallback ImGui's own font. The bytes
// of `files` are kept alive for the atlas. The atlas's first font is body text.
void add_program_fonts(ImFontAtlas& atlas, FontFiles files, float scale = 1.0f);

// Lets go of what `add_program_fonts` keeps for an atlas that is about to be destroyed.
void forget_program_fonts(const ImFontAtlas& atlas) noexcept;

// Once, before the first frame, in the current context: reads the font files, adds the fonts
// to the context's atlas at the context's scale (io.DisplayFramebufferScale.x; unless the atlas
// already holds them: a shared atlas), chooses the light theme and applies
// `apply_theme_style`. Cannot fail; missing files fall back as above.
void setup_fonts_and_style();
void setup_fonts_and_style(FontFiles files);

// Before every NewFrame, in the current context: bakes the atlas again when the context's
// scale changed since the last bake, or when an earlier frame drew a letter or a large size
// that the atlas lacks (so that no ordinary frame bakes); then makes the body font the
// context's default. True when it baked: the renderer's font texture must be made again.
bool refresh_program_fonts();
// Whether the atlas of the current context waits for a bake (the next frame should come
// soon, so the letters drawn as the replacement mark are drawn right).
bool program_fonts_due() noexcept;

// What the program's fonts in an atlas cost.
struct AtlasFigures {
  int width = 0;
  int height = 0;
  int fonts = 0;
  int glyphs = 0;
  int bakes = 0;  // builds of this atlas so far, the first included
  float scale = 1.0f;
};
AtlasFigures atlas_figures(const ImFontAtlas& atlas) noexcept;

// Moves every glyph drawn at its baked size (one texel per pixel) onto whole pixels of the
// framebuffer. ImGui places text on whole points, which at a scale such as 1.5 falls between
// two pixels and blurs each letter over both. Glyphs drawn scaled are left where they are.
void snap_glyphs_to_pixels(ImDrawData& data, const ImFontAtlas& atlas) noexcept;

// Notes the letters of a text that ImGui's own widgets draw in the default font (text fields,
// tooltips, combo boxes), so that a letter the atlas lacks joins it at the next bake.
void note_shown_text(std::string_view shown);

// The theme's sizes, spacing, scroll bars and colours on `style` (from the light defaults).
void apply_theme_style(ImGuiStyle& style);

// A font of the current context's atlas: the baked one of that family nearest to `size`.
// Draw with the size asked for (`ImDrawList::AddText(font, size, ...)`) to scale exactly.
ImFont* font_for(FontFamily family, float size) noexcept;
// The font to draw `shown` with in (family, size): notes the letters of `shown` that the
// family lacks, and for large text the size, for the next bake; until then the nearest font
// that can draw it.
ImFont* font_for_text(FontFamily family, float size, std::string_view shown);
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
