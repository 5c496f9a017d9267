#include "widgets/theme.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "i18n/translations.hpp"
#include "widgets/palette.hpp"
#include "model/text.hpp"

namespace quiravel {

namespace {

// The fonts one atlas holds, per family, in the order of the baked sizes; with the file bytes
// they were read from (the atlas does not own them).
struct FontTable {
  std::array<std::vector<ImFont*>, 3> fonts;
  FontFiles files;
  int atlas_font_count = 0;  // to tell a rebuilt atlas at the same address apart
  ImFont* first = nullptr;
};

std::map<const ImFontAtlas*, FontTable>& font_tables() {
  static auto* tables = new std::map<const ImFontAtlas*, FontTable>();
  return *tables;
}

const FontTable* table_of(const ImFontAtlas* atlas) {
  const auto& tables = font_tables();
  auto it = tables.find(atlas);
  if (it == tables.end()) return nullptr;
  const FontTable& t = it->second;
  if (atlas->Fonts.Size != t.atlas_font_count || atlas->Fonts.Size == 0 || atlas->Fonts[0] != t.first) return nullptr;
  return &t;
}

std::size_t family_index(FontFamily f) { return static_cast<std::size_t>(f); }

std::optional<FontFile>& file_of(FontFiles& files, FontFamily family) {
  switch (family) {
    case FontFamily::Semi: return files.semibold;
    case FontFamily::Num: return files.figures;
    case FontFamily::Proportional: break;
  }
  return files.regular;
}

ImFontConfig base_config(float size) {
  ImFontConfig cfg;
  cfg.FontDataOwnedByAtlas = false;
  // Two horizontal samples keep small text crisp at half the atlas of ImGui's default three.
  cfg.OversampleH = 2;
  cfg.OversampleV = 1;
  cfg.SizePixels = size;
  return cfg;
}

void copy_name(ImFontConfig& cfg, const std::filesystem::path& path, float size) {
  std::snprintf(cfg.Name, sizeof(cfg.Name), "%s %g", path.filename().string().c_str(), static_cast<double>(size));
}

ImFont* add_font(ImFontAtlas& atlas, FontFamily family, float size, FontFiles& files) {
  const ImWchar* ranges = program_glyph_ranges().data();
  auto& main = file_of(files, family);
  ImFont* font = nullptr;
  if (main) {
    ImFontConfig cfg = base_config(size);
    copy_name(cfg, main->path, size);
    if (family == FontFamily::Num) {
      cfg.GlyphOffset.y = figures_shift(*main, files.regular ? &*files.regular : nullptr, size);
    }
    font = atlas.AddFontFromMemoryTTF(main->bytes.data(), static_cast<int>(main->bytes.size()), size, &cfg, ranges);
  }
  if (files.fallback) {
    ImFontConfig cfg = base_config(size);
    copy_name(cfg, files.fallback->path, size);
    cfg.MergeMode = font != nullptr;
    ImFont* f = atlas.AddFontFromMemoryTTF(files.fallback->bytes.data(), static_cast<int>(files.fallback->bytes.size()),
                                           size, &cfg, ranges);
    if (font == nullptr) font = f;
  }
  if (font == nullptr) {
    // No file at all: ImGui's own font, so text still draws.
    ImFontConfig cfg = base_config(size);
    font = atlas.AddFontDefault(&cfg);
  }
  return font;
}

void add_code_points(std::set<char32_t>& points, std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) points.insert(next_code_point(text, pos));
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

FontFiles read_program_font_files() {
  return FontFiles{read_font_file(FontRole::Regular), read_font_file(FontRole::Semibold),
                   read_font_file(FontRole::Figures), read_font_file(FontRole::Fallback)};
}

const std::vector<ImWchar>& program_glyph_ranges() {
  static const std::vector<ImWchar> ranges = [] {
    std::set<char32_t> points;
    for (char32_t c = 0x20; c <= 0xFF; ++c) points.insert(c);
    for (const auto& row : TRANSLATIONS) {
      add_code_points(points, row.it);
      add_code_points(points, row.en);
      add_code_points(points, row.es);
    }
    add_code_points(points, "\u2026\u00B7\u00D7\uFFFD");
    // ImWchar holds the Basic Multilingual Plane only; the table stays inside it.
    std::vector<ImWchar> out;
    for (auto it = points.begin(); it != points.end();) {
      const char32_t first = *it;
      char32_t last = first;
      for (++it; it != points.end() && *it == last + 1; ++it) last = *it;
      if (first < 0x20 || first > 0xFFFF) continue;
      out.push_back(static_cast<ImWchar>(first));
      out.push_back(static_cast<ImWchar>(std::min<char32_t>(last, 0xFFFF)));
    }
    out.push_back(0);
    return out;
  }();
  return ranges;
}

void add_program_fonts(ImFontAtlas& atlas, FontFiles files) {
  auto& table = font_tables()[&atlas];
  table = FontTable{};
  table.files = std::move(files);
  atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
  // Body text first: the atlas's first font is ImGui's default.
  ImFont* body = add_font(atlas, FontFamily::Proportional, text_style_face(TextStyle::Body).size, table.files);
  for (FontFamily family : {FontFamily::Proportional, FontFamily::Semi, FontFamily::Num}) {
    for (float size : baked_font_sizes(family)) {
      const bool is_body = family == FontFamily::Proportional && size == text_style_face(TextStyle::Body).size;
      table.fonts[family_index(family)].push_back(is_body ? body : add_font(atlas, family, size, table.files));
    }
  }
  atlas.Build();
  table.atlas_font_count = atlas.Fonts.Size;
  table.first = atlas.Fonts.Size > 0 ? atlas.Fonts[0] : nullptr;
}

void setup_fonts_and_style() {
  // A shared atlas that already holds the fonts needs no files.
  setup_fonts_and_style(table_of(ImGui::GetIO().Fonts) == nullptr ? read_program_font_files() : FontFiles{});
}

void setup_fonts_and_style(FontFiles files) {
  ImGuiIO& io = ImGui::GetIO();
  if (table_of(io.Fonts) == nullptr) add_program_fonts(*io.Fonts, std::move(files));
  io.FontDefault = body_font(text_style_face(TextStyle::Body).size);
  apply_theme_style(ImGui::GetStyle());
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

ImFont* font_in_atlas(const ImFontAtlas& atlas, FontFamily family, float size) noexcept {
  const FontTable* table = table_of(&atlas);
  if (table == nullptr) return nullptr;
  const auto& fonts = table->fonts[family_index(family)];
  const auto sizes = baked_font_sizes(family);
  std::size_t best = 0;
  for (std::size_t i = 1; i < sizes.size(); ++i) {
    if (std::fabs(sizes[i] - size) < std::fabs(sizes[best] - size)) best = i;
  }
  return fonts[best];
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
