#include "widgets/theme.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "i18n/translations.hpp"
#include "model/text.hpp"
#include "widgets/font_coverage.hpp"
#include "widgets/palette.hpp"

namespace quiravel {

namespace {

constexpr std::size_t family_count = 3;
constexpr char32_t bmp_end = 0x10000;  // ImGui's glyph tables hold 16-bit code points

std::size_t family_index(FontFamily f) { return static_cast<std::size_t>(f); }

// A set of code points of the Basic Multilingual Plane.
using CodePoints = GlyphCoverage;

void add_ranges(CodePoints& set, const ImWchar* ranges) {
  for (; ranges[0] != 0 && ranges[1] != 0; ranges += 2) {
    for (char32_t cp = ranges[0]; cp <= ranges[1]; ++cp) set.add(cp);
  }
}

// ImGui's zero-terminated list of inclusive ranges of `set`.
std::vector<ImWchar> ranges_of(const CodePoints& set) {
  std::vector<ImWchar> out;
  for (char32_t cp = 0x20; cp < bmp_end;) {
    if (!set.has(cp)) {
      ++cp;
      continue;
    }
    const char32_t first = cp;
    while (cp + 1 < bmp_end && set.has(cp + 1)) ++cp;
    out.push_back(static_cast<ImWchar>(first));
    out.push_back(static_cast<ImWchar>(cp));
    ++cp;
  }
  out.push_back(0);
  return out;
}

bool all_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The letters a family's (or a large size's) baked fonts hold, or will at the next bake.
struct FamilyLetters {
  CodePoints asked;
  std::vector<char32_t> added;  // beyond the start set, in the order they were first drawn
};

// A font for one large size of a family: only the letters drawn at that size.
struct LargeFont {
  FontFamily family = FontFamily::Proportional;
  float size = 0;  // points
  FamilyLetters letters;
  ImFont* font = nullptr;        // none while it lacks a letter drawn at its size (until the bake)
  std::uint64_t last_drawn = 0;  // the frame that last drew at this size
};

// A face read from a file, with the letters it has (read when first needed).
struct Face {
  FontFile file;
  std::optional<GlyphCoverage> coverage;
  const GlyphCoverage& letters() {
    if (!coverage) coverage = read_glyph_coverage(file.bytes).value_or(GlyphCoverage{});
    return *coverage;
  }
};

// Everything one atlas is baked from, and the fonts of its last bake.
struct FontTable {
  std::optional<Face> regular, semibold, figures, fallback;
  std::vector<std::filesystem::path> script_paths;
  std::map<std::filesystem::path, GlyphCoverage> script_letters;  // each candidate read once
  std::map<std::size_t, Face> scripts;                            // read for good, by candidate position
  float scale = 1.0f;
  std::array<FamilyLetters, family_count> letters;
  std::vector<std::unique_ptr<LargeFont>> large;
  // What the last bake made.
  std::array<std::vector<ImFont*>, family_count> fonts;
  std::vector<std::vector<ImWchar>> ranges;  // the atlas reads them while it builds
  ImFont* body = nullptr;
  int atlas_font_count = 0;  // to tell a rebuilt atlas at the same address apart
  ImFont* first = nullptr;
  int bakes = 0;
  bool due = false;
  std::uint64_t frame = 0;
};

std::map<const ImFontAtlas*, FontTable>& font_tables() {
  static auto* tables = new std::map<const ImFontAtlas*, FontTable>();
  return *tables;
}

FontTable* table_of(const ImFontAtlas* atlas) {
  auto& tables = font_tables();
  auto it = tables.find(atlas);
  if (it == tables.end()) return nullptr;
  FontTable& t = it->second;
  if (atlas->Fonts.Size != t.atlas_font_count || atlas->Fonts.Size == 0 || atlas->Fonts[0] != t.first) return nullptr;
  return &t;
}

std::optional<Face>& face_of(FontTable& t, FontFamily family) {
  switch (family) {
    case FontFamily::Semi: return t.semibold;
    case FontFamily::Num: return t.figures;
    case FontFamily::Proportional: break;
  }
  return t.regular;
}

float largest_baked(FontFamily family) { return baked_font_sizes(family).back(); }

// The faces of further scripts that the letters asked for need, read when first needed and
// kept. A candidate is read once to learn its letters; its bytes stay only when it is used.
void read_needed_scripts(FontTable& t) {
  std::vector<char32_t> missing;
  // A family draws a letter from its own face, the fallback or a script face read so far.
  const auto consider = [&t, &missing](FontFamily family, char32_t cp) {
    for (auto* face : {&face_of(t, family), &t.fallback}) {
      if (*face && (*face)->letters().has(cp)) return;
    }
    if (std::any_of(t.scripts.begin(), t.scripts.end(), [cp](auto& s) { return s.second.letters().has(cp); })) return;
    if (std::find(missing.begin(), missing.end(), cp) == missing.end()) missing.push_back(cp);
  };
  for (FontFamily family : {FontFamily::Proportional, FontFamily::Semi, FontFamily::Num}) {
    for (char32_t cp : t.letters[family_index(family)].added) consider(family, cp);
  }
  for (const auto& l : t.large) {
    for (char32_t cp : l->letters.added) consider(l->family, cp);
  }
  for (std::size_t i = 0; i < t.script_paths.size() && !missing.empty(); ++i) {
    if (t.scripts.count(i) != 0) continue;
    const auto& path = t.script_paths[i];
    auto known = t.script_letters.find(path);
    std::optional<FontFile> file;
    if (known == t.script_letters.end()) {
      file = read_font_at(path);
      const auto letters = file ? read_glyph_coverage(file->bytes) : std::nullopt;
      known = t.script_letters.emplace(path, letters.value_or(GlyphCoverage{})).first;
    }
    const GlyphCoverage& letters = known->second;
    const auto before = missing.size();
    std::erase_if(missing, [&letters](char32_t cp) { return letters.has(cp); });
    if (missing.size() == before) continue;
    if (!file) file = read_font_at(path);
    if (file) t.scripts.emplace(i, Face{std::move(*file), letters});
  }
}

ImFontConfig base_config(float pixels) {
  ImFontConfig cfg;
  cfg.FontDataOwnedByAtlas = false;
  // Two horizontal samples keep small text crisp at half the atlas of ImGui's default three;
  // larger text needs none.
  cfg.OversampleH = pixels < 24.0f ? 2 : 1;
  cfg.OversampleV = 1;
  cfg.SizePixels = pixels;
  return cfg;
}

void copy_name(ImFontConfig& cfg, const std::filesystem::path& path, float size) {
  std::snprintf(cfg.Name, sizeof(cfg.Name), "%s %g", path.filename().string().c_str(), static_cast<double>(size));
}

// One font of `family` baked at `size` points: the family's face, the fallback and the script
// faces behind it, each asked for the letters of `ranges`.
ImFont* add_font(ImFontAtlas& atlas, FontTable& t, FontFamily family, float size, const ImWchar* ranges) {
  const float pixels = size * t.scale;
  ImFont* font = nullptr;
  const auto add = [&](const FontFile& file, float shift) {
    ImFontConfig cfg = base_config(pixels);
    copy_name(cfg, file.path, size);
    cfg.GlyphOffset.y = shift;
    cfg.MergeMode = font != nullptr;
    ImFont* f = atlas.AddFontFromMemoryTTF(const_cast<char*>(file.bytes.data()), static_cast<int>(file.bytes.size()),
                                           pixels, &cfg, ranges);
    if (font == nullptr) font = f;
  };
  if (auto& main = face_of(t, family)) {
    const FontFile* regular = t.regular ? &t.regular->file : nullptr;
    add(main->file, family == FontFamily::Num ? figures_shift(main->file, regular, pixels) : 0.0f);
  }
  if (t.fallback) add(t.fallback->file, 0.0f);
  for (const auto& [position, face] : t.scripts) add(face.file, 0.0f);
  if (font == nullptr) {
    // No file at all: ImGui's own font, so text still draws.
    ImFontConfig cfg = base_config(pixels);
    font = atlas.AddFontDefault(&cfg);
  }
  return font;
}

// Bakes every font of `t` into `atlas` anew, at the table's scale.
void bake(ImFontAtlas& atlas, FontTable& t) {
  atlas.Clear();
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  // Large sizes not drawn for a while go.
  std::erase_if(t.large, [&t](const auto& l) { return t.frame - l->last_drawn > 600; });
  read_needed_scripts(t);
  t.ranges.clear();
  t.ranges.reserve(family_count + t.large.size());  // the atlas keeps pointers into them
  std::array<const ImWchar*, family_count> family_ranges{};
  for (std::size_t f = 0; f < family_count; ++f) {
    family_ranges[f] = t.ranges.emplace_back(ranges_of(t.letters[f].asked)).data();
  }

  t.fonts = {};
  const float body_size = text_style_face(TextStyle::Body).size;
  // Body text first: the atlas's first font is ImGui's default.
  t.body = add_font(atlas, t, FontFamily::Proportional, body_size, family_ranges[0]);
  for (FontFamily family : {FontFamily::Proportional, FontFamily::Semi, FontFamily::Num}) {
    for (float size : baked_font_sizes(family)) {
      const bool is_body = family == FontFamily::Proportional && size == body_size;
      t.fonts[family_index(family)].push_back(
          is_body ? t.body : add_font(atlas, t, family, size, family_ranges[family_index(family)]));
    }
  }
  for (auto& l : t.large) {
    l->font = add_font(atlas, t, l->family, l->size, t.ranges.emplace_back(ranges_of(l->letters.asked)).data());
  }
  atlas.Build();
  // Baked in pixels, laid out in points.
  for (ImFont* font : atlas.Fonts) font->Scale = 1.0f / t.scale;
  t.atlas_font_count = atlas.Fonts.Size;
  t.first = atlas.Fonts.Size > 0 ? atlas.Fonts[0] : nullptr;
  ++t.bakes;
  t.due = false;
}

// Notes the letters of `shown` that `letters` lacks; true when there were any.
bool note_letters(FamilyLetters& letters, std::string_view shown) {
  bool added = false;
  std::size_t pos = 0;
  while (pos < shown.size()) {
    const char32_t cp = next_code_point(shown, pos);
    if (cp < 0x20 || cp >= bmp_end || letters.asked.has(cp)) continue;
    letters.asked.add(cp);
    letters.added.push_back(cp);
    added = true;
  }
  return added;
}

// Notes for the next bake the letters of `shown` that the baked fonts of `family` lack (they
// all hold ASCII from the start).
void note_family_letters(FontTable& t, FontFamily family, std::string_view shown) {
  if (!all_ascii(shown) && note_letters(t.letters[family_index(family)], shown)) t.due = true;
}

ImFont* nearest_baked(const FontTable& t, FontFamily family, float size) {
  const auto& fonts = t.fonts[family_index(family)];
  const auto sizes = baked_font_sizes(family);
  std::size_t best = 0;
  for (std::size_t i = 1; i < sizes.size(); ++i) {
    if (std::fabs(sizes[i] - size) < std::fabs(sizes[best] - size)) best = i;
  }
  return fonts[best];
}

ImFont* large_font_for(FontTable& t, FontFamily family, float size, std::string_view shown) {
  const float baked = large_font_size(family, size);
  auto it = std::find_if(t.large.begin(), t.large.end(),
                         [&](const auto& l) { return l->family == family && l->size == baked; });
  if (it == t.large.end()) {
    auto l = std::make_unique<LargeFont>();
    l->family = family;
    l->size = baked;
    // Whatever the text, the font has its replacement marks (ImGui needs one glyph at least).
    for (char32_t mark : {U' ', U'?', U'\uFFFD'}) l->letters.asked.add(mark);
    it = t.large.insert(t.large.end(), std::move(l));
  }
  LargeFont& l = **it;
  l.last_drawn = t.frame;
  if (note_letters(l.letters, shown)) {
    l.font = nullptr;  // it lacks them until the bake, for every text at this size
    t.due = true;
  }
  // Until the bake, the family's largest font (scaled up) draws it.
  note_family_letters(t, family, shown);
  return l.font != nullptr ? l.font : t.fonts[family_index(family)].back();
}

FontTable& new_table(ImFontAtlas& atlas, FontFiles files, float scale) {
  auto& table = font_tables()[&atlas];
  table = FontTable{};
  const auto face = [](std::optional<FontFile>& f) {
    return f ? std::optional<Face>(Face{std::move(*f), {}}) : std::nullopt;
  };
  table.regular = face(files.regular);
  table.semibold = face(files.semibold);
  table.figures = face(files.figures);
  table.fallback = face(files.fallback);
  table.script_paths = std::move(files.scripts);
  table.scale = scale;
  for (FamilyLetters& f : table.letters) add_ranges(f.asked, program_glyph_ranges().data());
  add_ranges(table.letters[family_index(FontFamily::Proportional)].asked, text_family_ranges.data());
  return table;
}

float usable_scale(float scale) { return std::isfinite(scale) && scale >= 0.5f && scale <= 8.0f ? scale : 1.0f; }

void add_code_points(CodePoints& points, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) points.add(next_code_point(text, pos));  // the table stays inside the 16-bit plane
}

std::uint16_t be16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(b[at]) << 8) | static_cast<unsigned char>(b[at + 1]));
}

std::uint32_t be32(std::string_view b, std::size_t at) {
  return (std::uint32_t{be16(b, at)} << 16) | be16(b, at + 2);
}

// Where ImGui puts the baseline of a face baked at `size`: its ascent scaled so that ascent
// minus descent is the size, then rounded the way ImGui rounds it.
float baked_baseline(const FaceMetrics& m, float size) {
  const float scale = size / static_cast<float>(m.ascender - m.descender);
  return std::floor(static_cast<float>(m.ascender) * scale + 1.0f);
}

}  // namespace

std::optional<FaceMetrics> read_face_metrics(std::string_view b) noexcept {
  if (b.size() < 12) return std::nullopt;
  const std::uint16_t tables = be16(b, 4);
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = 12 + i * 16;
    if (record + 16 > b.size()) return std::nullopt;
    if (b.substr(record, 4) != "hhea") continue;
    const std::size_t at = be32(b, record + 8);
    if (at > b.size() || b.size() - at < 8) return std::nullopt;
    const auto ascender = static_cast<std::int16_t>(be16(b, at + 4));
    const auto descender = static_cast<std::int16_t>(be16(b, at + 6));
    if (ascender <= descender) return std::nullopt;
    return FaceMetrics{ascender, descender};
  }
  return std::nullopt;
}

float figures_shift(const FontFile& figures, const FontFile* regular, float size) {
  // Whole pixels: a glyph moved by a fraction is resampled between pixel rows and blurs.
  if (figures.path.filename().string().starts_with("bahn")) return std::round(0.15f * size);
  const auto own = read_face_metrics(figures.bytes);
  const auto text = regular != nullptr ? read_face_metrics(regular->bytes) : std::nullopt;
  if (!own || !text) return 0.0f;
  return baked_baseline(*text, size) - baked_baseline(*own, size);
}

std::span<const float> baked_font_sizes(FontFamily family) noexcept {
  switch (family) {
    case FontFamily::Semi: return semi_font_sizes;
    case FontFamily::Num: return num_font_sizes;
    case FontFamily::Proportional: break;
  }
  return proportional_font_sizes;
}

float large_font_size(FontFamily family, float size) noexcept {
  const float largest = largest_baked(family);
  if (!(size > largest * large_text_from)) return size;
  float baked = largest * large_text_step;
  // Within the largest size a preview card's text reaches (4 x 34 points) in about 12 steps.
  while (baked < size && baked < 4096.0f) baked *= large_text_step;
  return baked;
}

FontFiles read_program_font_files() {
  return FontFiles{read_font_file(FontRole::Regular), read_font_file(FontRole::Semibold),
                   read_font_file(FontRole::Figures), read_font_file(FontRole::Fallback),
                   font_candidates(FontRole::Scripts)};
}

const std::vector<ImWchar>& program_glyph_ranges() {
  static const std::vector<ImWchar> ranges = [] {
    CodePoints points;
    for (char32_t c = 0x20; c <= 0xFF; ++c) points.add(c);
    for (const auto& row : TRANSLATIONS) {
      add_code_points(points, row.it);
      add_code_points(points, row.en);
      add_code_points(points, row.es);
    }
    add_code_points(points, "\u2026\u00B7\u00D7\uFFFD");
    return ranges_of(points);
  }();
  return ranges;
}

void add_program_fonts(ImFontAtlas& atlas, FontFiles files, float scale) {
  bake(atlas, new_table(atlas, std::move(files), usable_scale(scale)));
}

void forget_program_fonts(const ImFontAtlas& atlas) noexcept { font_tables().erase(&atlas); }

void setup_fonts_and_style() {
  // A shared atlas that already holds the fonts needs no files.
  setup_fonts_and_style(table_of(ImGui::GetIO().Fonts) == nullptr ? read_program_font_files() : FontFiles{});
}

void setup_fonts_and_style(FontFiles files) {
  ImGuiIO& io = ImGui::GetIO();
  if (table_of(io.Fonts) == nullptr) add_program_fonts(*io.Fonts, std::move(files), io.DisplayFramebufferScale.x);
  io.FontDefault = body_font(text_style_face(TextStyle::Body).size);
  apply_theme_style(ImGui::GetStyle());
}

bool refresh_program_fonts() {
  ImGuiIO& io = ImGui::GetIO();
  FontTable* t = table_of(io.Fonts);
  if (t == nullptr) return false;
  ++t->frame;
  const float scale = usable_scale(io.DisplayFramebufferScale.x);
  const bool bake_now = t->due || scale != t->scale;
  if (bake_now) {
    t->scale = scale;
    bake(*io.Fonts, *t);
  }
  // Also for every other context that shares this atlas: its fonts may have been baked anew.
  io.FontDefault = t->body;
  return bake_now;
}

bool program_fonts_due() noexcept {
  const FontTable* t = table_of(ImGui::GetIO().Fonts);
  return t != nullptr && t->due;
}

AtlasFigures atlas_figures(const ImFontAtlas& atlas) noexcept {
  AtlasFigures a;
  a.width = atlas.TexWidth;
  a.height = atlas.TexHeight;
  a.fonts = atlas.Fonts.Size;
  for (const ImFont* f : atlas.Fonts) a.glyphs += f->Glyphs.Size;
  if (const FontTable* t = table_of(&atlas)) {
    a.bakes = t->bakes;
    a.scale = t->scale;
  }
  return a;
}

void snap_glyphs_to_pixels(ImDrawData& data, const ImFontAtlas& atlas) noexcept {
  const ImVec2 scale = data.FramebufferScale;
  if (scale.x == std::floor(scale.x) && scale.y == std::floor(scale.y)) return;  // whole points are whole pixels
  const ImVec2 white = atlas.TexUvWhitePixel;
  const auto snap = [](float a, float b, float along_scale, float texels) {
    // One texel per pixel: the glyph is drawn at the size it was baked at.
    if (std::fabs((b - a) * along_scale - texels) > 0.01f) return 0.0f;
    return (std::round(a * along_scale) - a * along_scale) / along_scale;
  };
  for (ImDrawList* list : std::span(data.CmdLists, static_cast<std::size_t>(data.CmdListsCount))) {
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.UserCallback != nullptr || cmd.TextureId != atlas.TexID) continue;
      const ImDrawIdx* idx = list->IdxBuffer.Data + cmd.IdxOffset;
      for (unsigned k = 0; k + 6 <= cmd.ElemCount;) {
        const ImDrawIdx* i = idx + k;
        const unsigned a = i[0];
        // A glyph: one quad, top left, top right, bottom right, bottom left, textured.
        const bool quad = i[1] == a + 1 && i[2] == a + 2 && i[3] == a && i[4] == a + 2 && i[5] == a + 3 &&
                          cmd.VtxOffset + a + 3 < static_cast<unsigned>(list->VtxBuffer.Size);
        ImDrawVert* v = quad ? list->VtxBuffer.Data + cmd.VtxOffset + a : nullptr;
        if (v == nullptr || (v[0].uv.x == white.x && v[0].uv.y == white.y) || v[0].pos.y != v[1].pos.y ||
            v[2].pos.y != v[3].pos.y || v[0].pos.x != v[3].pos.x || v[1].pos.x != v[2].pos.x) {
          k += 3;
          continue;
        }
        const float dy =
            snap(v[0].pos.y, v[2].pos.y, scale.y, (v[2].uv.y - v[0].uv.y) * static_cast<float>(atlas.TexHeight));
        const float dx =
            snap(v[0].pos.x, v[1].pos.x, scale.x, (v[1].uv.x - v[0].uv.x) * static_cast<float>(atlas.TexWidth));
        for (int c = 0; c < 4; ++c) {
          v[c].pos.x += dx;
          v[c].pos.y += dy;
        }
        k += 6;
      }
    }
  }
}

void note_shown_text(std::string_view shown) {
  if (all_ascii(shown)) return;
  if (FontTable* t = table_of(ImGui::GetIO().Fonts)) note_family_letters(*t, FontFamily::Proportional, shown);
}

void apply_theme_style(ImGuiStyle& style) {
  ImGui::StyleColorsLight(&style);
  style.ItemSpacing = {8.0f, 8.0f};
  // ImGui lays a frame out as the font size plus twice the vertical padding: 14.5 + 2 x 7.75
  // gives the minimum widget height of 30 for body text.
  style.FramePadding = {12.0f, 7.75f};
  style.WindowPadding = {20.0f, 20.0f};
  style.FrameRounding = 6.0f;
  style.GrabRounding = 6.0f;
  style.WindowRounding = 10.0f;
  style.PopupRounding = 10.0f;
  style.ChildRounding = 0.0f;
  style.WindowBorderSize = 1.0f;
  style.PopupBorderSize = 1.0f;
  style.ChildBorderSize = 0.0f;
  // Widget outlines depend on the widget's state, which ImGui's one border colour cannot say:
  // the widget helpers draw them (outline_last_item).
  style.FrameBorderSize = 0.0f;
  style.ScrollbarSize = 9.0f;
  style.GrabMinSize = 12.0f;
  style.ScrollbarRounding = 4.5f;
  style.CellPadding = {4.0f, 2.0f};

  ImVec4* c = style.Colors;
  const auto set = [c](ImGuiCol col, ImU32 v) { c[col] = to_vec4(v); };
  set(ImGuiCol_Text, palette::text);
  set(ImGuiCol_TextDisabled, palette::muted);
  set(ImGuiCol_WindowBg, palette::panel);
  set(ImGuiCol_ChildBg, with_alpha(palette::panel, 0));
  set(ImGuiCol_PopupBg, palette::window);
  set(ImGuiCol_Border, palette::stroke);
  set(ImGuiCol_BorderShadow, with_alpha(palette::stroke, 0));
  set(ImGuiCol_FrameBg, palette::white);
  set(ImGuiCol_FrameBgHovered, palette::white);
  set(ImGuiCol_FrameBgActive, palette::white);
  set(ImGuiCol_ScrollbarBg, with_alpha(palette::widget_fill, 0));
  set(ImGuiCol_ScrollbarGrab, with_alpha(palette::widget_outline, 153));
  set(ImGuiCol_ScrollbarGrabHovered, with_alpha(palette::widget_outline, 204));
  set(ImGuiCol_ScrollbarGrabActive, palette::widget_outline);
  set(ImGuiCol_CheckMark, palette::accent);
  set(ImGuiCol_SliderGrab, palette::accent);
  set(ImGuiCol_SliderGrabActive, palette::accent);
  set(ImGuiCol_Button, palette::white);
  set(ImGuiCol_ButtonHovered, palette::selection);
  set(ImGuiCol_ButtonActive, palette::selection);
  set(ImGuiCol_Header, palette::selection);
  set(ImGuiCol_HeaderHovered, palette::widget_hover);
  set(ImGuiCol_HeaderActive, palette::selection);
  set(ImGuiCol_Separator, palette::stroke);
  set(ImGuiCol_SeparatorHovered, palette::stroke);
  set(ImGuiCol_SeparatorActive, palette::stroke);
  set(ImGuiCol_TableHeaderBg, with_alpha(palette::window, 0));
  set(ImGuiCol_TableBorderStrong, palette::stroke);
  set(ImGuiCol_TableBorderLight, palette::stroke);
  set(ImGuiCol_TableRowBg, with_alpha(palette::window, 0));
  set(ImGuiCol_TableRowBgAlt, with_alpha(palette::window, 0));
  set(ImGuiCol_TextSelectedBg, palette::selection);
  set(ImGuiCol_NavHighlight, palette::accent);
  set(ImGuiCol_ModalWindowDimBg, palette::modal_backdrop);
}

ImFont* font_for(FontFamily family, float size) noexcept {
  ImFont* font = font_in_atlas(*ImGui::GetIO().Fonts, family, size);
  return font != nullptr ? font : ImGui::GetFont();
}

ImFont* font_for_text(FontFamily family, float size, std::string_view shown) {
  FontTable* t = table_of(ImGui::GetIO().Fonts);
  if (t == nullptr) return ImGui::GetFont();
  if (large_font_size(family, size) != size) return large_font_for(*t, family, size, shown);
  note_family_letters(*t, family, shown);
  return nearest_baked(*t, family, size);
}

ImFont* font_in_atlas(const ImFontAtlas& atlas, FontFamily family, float size) noexcept {
  const FontTable* table = table_of(&atlas);
  return table != nullptr ? nearest_baked(*table, family, size) : nullptr;
}

ImFont* num_font(float size) noexcept { return font_for(FontFamily::Num, size); }
ImFont* semi_font(float size) noexcept { return font_for(FontFamily::Semi, size); }
ImFont* body_font(float size) noexcept { return font_for(FontFamily::Proportional, size); }
ImFont* text_style_font(TextStyle style) noexcept {
  const auto face = text_style_face(style);
  return font_for(face.family, face.size);
}

FontScope::FontScope(FontFamily family, float size) { ImGui::PushFont(font_for(family, size)); }
FontScope::FontScope(TextStyle style) { ImGui::PushFont(text_style_font(style)); }
FontScope::~FontScope() { ImGui::PopFont(); }

ImVec4 to_vec4(ImU32 colour) noexcept { return ImGui::ColorConvertU32ToFloat4(colour); }

}  // namespace quiravel
