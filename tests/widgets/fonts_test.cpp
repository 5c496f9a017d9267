#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "i18n/translations.hpp"
#include "imgui_driver.hpp"
#include "model/text.hpp"
#include "widgets/card_preview.hpp"
#include "widgets/text.hpp"
#include "widgets/theme.hpp"

namespace quiravel {
namespace {

bool in_ranges(const std::vector<ImWchar>& ranges, char32_t cp) {
  for (std::size_t i = 0; i + 1 < ranges.size(); i += 2) {
    if (cp >= ranges[i] && cp <= ranges[i + 1]) return true;
  }
  return false;
}

// Every character any cell of the table can show, plus the marks the widgets draw themselves.
template <class F>
void for_each_shown_code_point(F&& f) {
  const auto walk = [&](std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) f(next_code_point(s, pos), s);
  };
  for (const auto& row : TRANSLATIONS) {
    walk(row.it);
    walk(row.en);
    walk(row.es);
  }
  walk("\u2026\u00B7\u00D7\uFFFD");
}

TEST(GlyphRanges, CoverEveryCellOfTheTranslationTable) {
  const auto& ranges = program_glyph_ranges();
  ASSERT_FALSE(ranges.empty());
  EXPECT_EQ(ranges.back(), 0);
  for (std::size_t i = 0; i + 3 < ranges.size(); i += 2) {
    EXPECT_LE(ranges[i], ranges[i + 1]);
    EXPECT_LT(ranges[i + 1], ranges[i + 2]) << "ranges must be sorted and apart";
  }
  for_each_shown_code_point([&](char32_t cp, std::string_view cell) {
    EXPECT_TRUE(in_ranges(ranges, cp)) << "U+" << std::hex << static_cast<std::uint32_t>(cp) << " of " << cell;
  });
}

// The fonts really hold those glyphs in every family and size, through the fallback face
// where the family's own face lacks one (needs the packages of scripts/setup).
TEST(Fonts, EveryFamilyDrawsEveryCharacterOfTheTable) {
  testing::ImguiDriver d;
  d.step();
  for (FontFamily family : {FontFamily::Proportional, FontFamily::Semi, FontFamily::Num}) {
    for (float size : baked_font_sizes(family)) {
      const ImFont* font = font_for(family, size);
      ASSERT_NE(font, nullptr);
      EXPECT_FLOAT_EQ(font->FontSize, size);
      for_each_shown_code_point([&](char32_t cp, std::string_view) {
        ASSERT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(cp)), nullptr)
            << "U+" << std::hex << static_cast<std::uint32_t>(cp) << " size " << size;
      });
    }
  }
  // The fallback for anything else is the replacement character.
  EXPECT_EQ(body_font(14.5f)->FallbackChar, 0xFFFD);
}

// Names, messages and paths are drawn in the text family: Latin Extended-A and -B, Greek and
// Cyrillic are there before any frame asks for them.
TEST(Fonts, TextFamilyHoldsExtendedLatinGreekAndCyrillicFromTheStart) {
  const FontFiles files = read_program_font_files();
  ImFontAtlas atlas;
  add_program_fonts(atlas, files);
  //                  Ł       ș       ƒ       Ω       λ       Ж       ї       ё
  const char32_t letters[] = {0x0141, 0x0219, 0x0192, 0x03A9, 0x03BB, 0x0416, 0x0457, 0x0451};
  for (float size : proportional_font_sizes) {
    const ImFont* font = font_in_atlas(atlas, FontFamily::Proportional, size);
    for (char32_t cp : letters) {
      EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(cp)), nullptr)
          << "U+" << std::hex << static_cast<std::uint32_t>(cp) << " size " << size;
    }
  }
}

// The preview card in the large card view: its call is drawn about 120 points high, from a
// font baked at least that large in pixels, at every scale; once its letters are in, frames
// draw without baking.
TEST(Fonts, LargeTextIsDrawnFromAFontBakedAtItsSize) {
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    testing::ImguiDriver d({.scale = scale});
    Qso q;
    q.call = "UR5LTR";
    q.band = "20m";
    q.mode = "FT8";
    q.msg = "\u0421\u043F\u0430\u0441\u0438\u0431\u043E, 73";  // Спасибо, 73
    const ImVec2 min{40.0f, 60.0f};
    const ImVec2 max{1240.0f, 650.0f};
    d.ui([&] { paint_card_preview(*ImGui::GetWindowDrawList(), min, max, q, "ESEMPIO"); });
    d.step(2);
    const float s = card_preview_layout(max.x - min.x).scale;
    const float call_size = card_preview_call_size(q.call, s);
    ASSERT_GT(call_size, 100.0f);
    const struct {
      FontFamily family;
      float size;
      std::string_view text;
    } texts[] = {{FontFamily::Num, call_size, q.call}, {FontFamily::Proportional, 13.0f * s, q.msg}};
    // A letter no face has, alone at a large size: drawn as the mark, nothing fails.
    d.ui([&] {
      paint_card_preview(*ImGui::GetWindowDrawList(), min, max, q, "ESEMPIO");
      paint_text(*ImGui::GetWindowDrawList(), min, "\uE000", {FontFamily::Semi, 80.0f});
    });
    d.step(2);
    for (const auto& t : texts) {
      const ImFont* font = font_for_text(t.family, t.size, t.text);
      EXPECT_GE(font->FontSize, t.size * scale) << t.text;
      std::size_t pos = 0;
      while (pos < t.text.size()) {
        const char32_t cp = next_code_point(t.text, pos);
        EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(cp)), nullptr) << t.text;
      }
    }
    const int bakes = atlas_figures(*ImGui::GetIO().Fonts).bakes;
    d.step(5);
    EXPECT_EQ(atlas_figures(*ImGui::GetIO().Fonts).bakes, bakes);
    EXPECT_FALSE(program_fonts_due());
  }
}

TEST(Fonts, LargeSizesClimbALadderAboveTheLargestBakedSize) {
  const struct {
    FontFamily family;
    float asked;
    float baked;
  } cases[] = {
      {FontFamily::Num, 34.0f, 34.0f},          {FontFamily::Num, 35.0f, 35.0f},  // within 4 %: scaled
      {FontFamily::Num, 36.0f, 38.25f},         {FontFamily::Num, 122.4f, 34.0f * std::pow(1.125f, 11.0f)},
      {FontFamily::Proportional, 15.0f, 15.0f}, {FontFamily::Proportional, 44.2f, 15.0f * std::pow(1.125f, 10.0f)},
      {FontFamily::Semi, 20.0f, 20.0f},         {FontFamily::Semi, 37.8f, 24.0f * std::pow(1.125f, 4.0f)},
  };
  for (const auto& c : cases) {
    const float baked = large_font_size(c.family, c.asked);
    EXPECT_NEAR(baked, c.baked, 0.01f) << c.asked;
    EXPECT_GE(baked, c.asked > baked_font_sizes(c.family).back() * large_text_from ? c.asked : 0.0f) << c.asked;
  }
}

TEST(Fonts, SizesResolveToTheNearestBakedFont) {
  testing::ImguiDriver d;
  d.step();
  const struct {
    FontFamily family;
    float asked;
    float baked;
  } cases[] = {
      {FontFamily::Semi, 17.0f, 17.0f},  {FontFamily::Num, 34.0f, 34.0f},
      {FontFamily::Num, 100.0f, 34.0f},  {FontFamily::Proportional, 10.0f, 11.5f},
      {FontFamily::Num, 15.4f, 15.5f},   {FontFamily::Proportional, 13.2f, 13.0f},
  };
  for (const auto& c : cases) EXPECT_FLOAT_EQ(font_for(c.family, c.asked)->FontSize, c.baked) << c.asked;
  EXPECT_EQ(ImGui::GetIO().FontDefault, body_font(14.5f));
  EXPECT_EQ(text_style_font(TextStyle::Heading), semi_font(24.0f));
  EXPECT_EQ(text_style_font(TextStyle::Monospace), num_font(14.5f));
}

// The faces merged into `font`, first to last, with their downward shift.
std::vector<std::pair<std::string, float>> faces(const ImFontAtlas& atlas, const ImFont* font) {
  std::vector<std::pair<std::string, float>> out;
  for (const ImFontConfig& cfg : atlas.ConfigData) {
    if (cfg.DstFont == font) out.emplace_back(cfg.Name, cfg.GlyphOffset.y);
  }
  return out;
}

// Each family is its own face with the fallback behind it; a family without its file is the
// fallback alone (never another family's face); only the figures face is drawn lower.
TEST(Fonts, FamiliesFallBackToTheFallbackFaceOnly) {
  const FontFiles all = read_program_font_files();
  ASSERT_TRUE(all.regular && all.semibold && all.figures && all.fallback) << "font packages missing";
  FontFiles without_figures = all;
  without_figures.figures.reset();

  ImFontAtlas full;
  add_program_fonts(full, all);
  ImFontAtlas partial;
  add_program_fonts(partial, without_figures);
  using Faces = std::vector<std::pair<std::string, float>>;
  const float drop = figures_shift(*all.figures, &*all.regular, 34.0f);
  // The file names of this system's faces (the Linux stand-ins, or the Windows files).
  const auto name = [](const FontFile& f, const char* size) { return f.path.filename().string() + " " + size; };
  EXPECT_EQ(faces(full, font_in_atlas(full, FontFamily::Num, 34.0f)),
            (Faces{{name(*all.figures, "34"), drop}, {name(*all.fallback, "34"), 0.0f}}));
  EXPECT_EQ(faces(full, font_in_atlas(full, FontFamily::Semi, 24.0f)),
            (Faces{{name(*all.semibold, "24"), 0.0f}, {name(*all.fallback, "24"), 0.0f}}));
  EXPECT_EQ(faces(full, font_in_atlas(full, FontFamily::Proportional, 14.5f)),
            (Faces{{name(*all.regular, "14.5"), 0.0f}, {name(*all.fallback, "14.5"), 0.0f}}));
  // Without its file, a family is the fallback face alone, never another family's face.
  EXPECT_EQ(faces(partial, font_in_atlas(partial, FontFamily::Num, 34.0f)), (Faces{{name(*all.fallback, "34"), 0.0f}}));
}

// The figures face sits on the regular face's baseline at every size both are baked at; the
// Windows figures face keeps its fixed drop; unreadable metrics shift nothing.
TEST(Fonts, FiguresShareTheBaselineOfText) {
  const FontFiles files = read_program_font_files();
  ASSERT_TRUE(files.regular && files.figures) << "font packages missing";
  ImFontAtlas atlas;
  add_program_fonts(atlas, files);
  // The Windows figures face has its fixed drop instead (checked below).
  const bool fixed_drop = files.figures->path.filename().string().starts_with("bahn");
  for (float size : fixed_drop ? std::span<const float>() : std::span<const float>(num_font_sizes)) {
    const ImFont* text = font_in_atlas(atlas, FontFamily::Proportional, size);
    if (text->FontSize != size) continue;
    const ImFont* figures = font_in_atlas(atlas, FontFamily::Num, size);
    EXPECT_FLOAT_EQ(figures->Ascent + figures->ConfigData[0].GlyphOffset.y, text->Ascent) << size;
  }

  const FontFile bahn{"bahnschrift.ttf", files.figures->bytes};
  EXPECT_FLOAT_EQ(figures_shift(bahn, &*files.regular, 20.0f), 3.0f);
  EXPECT_FLOAT_EQ(figures_shift(bahn, &*files.regular, 13.5f), 2.0f);  // whole pixels, so it stays sharp
  EXPECT_FLOAT_EQ(figures_shift(bahn, &*files.regular, 16.875f), 3.0f);
  const FontFile broken{"DejaVuSansCondensed.ttf", "not a font"};
  EXPECT_FLOAT_EQ(figures_shift(broken, &*files.regular, 20.0f), 0.0f);
  const FontFile other{"DejaVuSansCondensed.ttf", files.figures->bytes};
  EXPECT_FLOAT_EQ(figures_shift(other, nullptr, 20.0f), 0.0f);
}

TEST(Fonts, FaceMetricsComeFromTheHheaTable) {
  const auto figures = read_font_file(FontRole::Figures);
  ASSERT_TRUE(figures);
  const auto m = read_face_metrics(figures->bytes);
  ASSERT_TRUE(m);
  EXPECT_GT(m->ascender, 0);
  EXPECT_LT(m->descender, 0);
  // Cut short anywhere inside the table directory or the table itself: no metrics, no crash.
  for (std::size_t n : {0u, 5u, 12u, 40u, 200u}) EXPECT_FALSE(read_face_metrics(figures->bytes.substr(0, n))) << n;
}

// Without any font file the program still draws, in ImGui's own font.
TEST(Fonts, MissingFilesFallBackWithoutFailing) {
  ImFontAtlas atlas;
  add_program_fonts(atlas, FontFiles{});
  ASSERT_TRUE(atlas.IsBuilt());
  ASSERT_GT(atlas.Fonts.Size, 0);
  EXPECT_NE(atlas.Fonts[0]->FindGlyphNoFallback('A'), nullptr);
}

}  // namespace
}  // namespace quiravel
