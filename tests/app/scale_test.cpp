// The window at a content scale above 1 (150 %, 200 % screens): the frames lay out in points
// exactly as at 1, the renderer draws each point at the scale's pixels, and the fonts are
// baked at the scaled size, so every glyph is drawn one texel per pixel, never stretched.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app_harness.hpp"
#include "demo/demo.hpp"
#include "widgets/theme.hpp"

namespace quiravel {
namespace {

using testing::AppHarness;
using testing::DriverOptions;

struct Window : AppHarness {
  explicit Window(float scale) : AppHarness(std::string("inbox"), std::nullopt, DriverOptions{.scale = scale}) {
    with_state([&](Locked& state) {
      open_sample_data(state, clocks->utc_now());
      return 0;
    });
    driver.step(3);
  }
};

// The glyphs of the last frame: their height in framebuffer pixels and in atlas texels.
struct Glyph {
  float top_pixels;
  float pixels_high;
  float texels_high;
};
std::vector<Glyph> drawn_glyphs() {
  std::vector<Glyph> out;
  const ImDrawData& data = *ImGui::GetDrawData();
  const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
  const float scale = data.FramebufferScale.y;
  for (const ImDrawList* list : std::span(data.CmdLists, static_cast<std::size_t>(data.CmdListsCount))) {
    for (const ImDrawCmd& cmd : list->CmdBuffer) {
      if (cmd.TextureId != atlas.TexID) continue;
      for (unsigned k = 0; k + 6 <= cmd.ElemCount; k += 3) {
        const ImDrawIdx* i = list->IdxBuffer.Data + cmd.IdxOffset + k;
        const ImDrawVert* v = list->VtxBuffer.Data + cmd.VtxOffset + i[0];
        const bool quad = i[1] == i[0] + 1 && i[2] == i[0] + 2 && i[3] == i[0] && i[4] == i[0] + 2 && i[5] == i[0] + 3;
        if (!quad || (v[0].uv.x == atlas.TexUvWhitePixel.x && v[0].uv.y == atlas.TexUvWhitePixel.y)) continue;
        out.push_back({v[0].pos.y * scale, (v[2].pos.y - v[0].pos.y) * scale,
                       (v[2].uv.y - v[0].uv.y) * static_cast<float>(atlas.TexHeight)});
        k += 3;
      }
    }
  }
  return out;
}

// Glyphs drawn one texel per pixel, of all glyphs drawn.
double sharp_share(const std::vector<Glyph>& glyphs) {
  std::size_t sharp = 0;
  for (const Glyph& g : glyphs) sharp += std::fabs(g.pixels_high - g.texels_high) < 0.01f;
  return glyphs.empty() ? 0.0 : static_cast<double>(sharp) / static_cast<double>(glyphs.size());
}

TEST(Scale, SizesAtScaleTwoAreTwiceThoseAtScaleOne) {
  Window one(1.0f);
  const std::vector<WidgetRecord> widgets_one = one.driver.widgets().records();
  const float body_one = ImGui::GetIO().FontDefault->FontSize;
  const std::vector<Glyph> glyphs_one = drawn_glyphs();
  Window two(2.0f);
  const std::vector<WidgetRecord> widgets_two = two.driver.widgets().records();
  const std::vector<Glyph> glyphs_two = drawn_glyphs();

  // The same layout in points, drawn at twice the pixels.
  EXPECT_EQ(ImGui::GetDrawData()->FramebufferScale.x, 2.0f);
  EXPECT_EQ(ImGui::GetIO().DisplaySize.x, 1280.0f);
  ASSERT_EQ(widgets_one.size(), widgets_two.size());
  for (std::size_t i = 0; i < widgets_one.size(); ++i) {
    SCOPED_TRACE(widgets_one[i].label + " / " + widgets_one[i].name);
    EXPECT_EQ(widgets_one[i].label, widgets_two[i].label);
    EXPECT_NEAR(widgets_one[i].min.x, widgets_two[i].min.x, 1.0f);
    EXPECT_NEAR(widgets_one[i].min.y, widgets_two[i].min.y, 1.0f);
    EXPECT_NEAR(widgets_one[i].max.x, widgets_two[i].max.x, 1.0f);
    EXPECT_NEAR(widgets_one[i].max.y, widgets_two[i].max.y, 1.0f);
  }
  // Text of the body style: 14.5 points, baked at 14.5 and at 29 pixels, and the letters drawn
  // at scale 2 twice as high in pixels as at scale 1 (each raster edge on a whole pixel), nearly
  // all of them one texel per pixel.
  EXPECT_EQ(body_one, 14.5f);
  EXPECT_EQ(ImGui::GetIO().FontDefault->FontSize, 29.0f);
  EXPECT_EQ(ImGui::GetIO().FontDefault->Scale, 0.5f);
  ASSERT_EQ(glyphs_one.size(), glyphs_two.size());
  for (std::size_t i = 0; i < glyphs_one.size(); ++i) {
    EXPECT_NEAR(glyphs_two[i].pixels_high, 2.0f * glyphs_one[i].pixels_high, 2.5f) << i;  // each edge on a pixel
  }
  EXPECT_GT(sharp_share(glyphs_one), 0.9);
  EXPECT_GT(sharp_share(glyphs_two), 0.9);
}

// The window moved to a monitor of another scale: the next frame lays out the same points with
// fonts baked anew for the new scale, and the frames after it bake nothing.
TEST(Scale, AChangeOfScaleBakesTheFontsAnewBetweenTwoFrames) {
  Window w(1.5f);
  EXPECT_EQ(ImGui::GetIO().FontDefault->FontSize, 14.5f * 1.5f);
  const int bakes = atlas_figures(*ImGui::GetIO().Fonts).bakes;
  ImGui::GetIO().DisplayFramebufferScale = {2.0f, 2.0f};
  w.driver.step();
  EXPECT_EQ(atlas_figures(*ImGui::GetIO().Fonts).bakes, bakes + 1);
  EXPECT_EQ(ImGui::GetIO().FontDefault->FontSize, 29.0f);
  EXPECT_GT(sharp_share(drawn_glyphs()), 0.9);
  w.driver.step(3);
  EXPECT_EQ(atlas_figures(*ImGui::GetIO().Fonts).bakes, bakes + 1);
}

// At 150 % a whole point falls between two pixels: the glyphs drawn at their baked size are
// moved onto whole pixels before they are drawn.
TEST(Scale, GlyphsStandOnWholePixelsAtOneAndAHalf) {
  Window w(1.5f);
  const auto on_half_pixels = [] {
    std::size_t n = 0;
    for (const Glyph& g : drawn_glyphs()) {
      n += std::fabs(g.pixels_high - g.texels_high) < 0.01f &&
           std::fabs(g.top_pixels - std::round(g.top_pixels)) > 0.01f;
    }
    return n;
  };
  ASSERT_GT(on_half_pixels(), 0u);  // ImGui places text on whole points
  snap_glyphs_to_pixels(*ImGui::GetDrawData(), *ImGui::GetIO().Fonts);
  EXPECT_EQ(on_half_pixels(), 0u);
}

}  // namespace
}  // namespace quiravel
