// Letters beyond Latin-1 in the account's data and in what the user types: after the frame
// that first shows them, the fonts hold them; the frames after that never bake the atlas again.
// The data folder of tests/data/letters holds cards whose messages are in Cyrillic, Polish,
// Vietnamese, Greek, Czech, Romanian, Turkish, Japanese and Chinese.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_harness.hpp"
#include "core/state_files.hpp"
#include "model/keys.hpp"
#include "model/text.hpp"
#include "platform/memory_password_store.hpp"
#include "widgets/card_preview.hpp"
#include "widgets/font_coverage.hpp"
#include "widgets/theme.hpp"

namespace quiravel {
namespace {

using testing::AppHarness;

std::shared_ptr<SharedState> letters_account(std::shared_ptr<FakeClocks> clocks) {
  const Services services{std::move(clocks), std::make_shared<MemoryPasswordStore>(), std::nullopt};
  // A screenshot run's state: nothing is written into the fixture's folder.
  return std::make_shared<SharedState>(load_core_state(QUIRAVEL_TEST_DATA "/letters", true, services), services);
}

// Whether any face this system offers the window (its faces and those of further scripts)
// has a glyph for `cp`: what it has not cannot be drawn, and is drawn as the replacement mark.
bool some_face_has(char32_t cp) {
  static const std::vector<GlyphCoverage> faces = [] {
    std::vector<GlyphCoverage> out;
    FontFiles files = read_program_font_files();
    for (auto* f : {&files.regular, &files.semibold, &files.figures, &files.fallback}) {
      if (*f) out.push_back(read_glyph_coverage((*f)->bytes).value_or(GlyphCoverage{}));
    }
    for (const auto& path : files.scripts) {
      if (auto file = read_font_at(path)) out.push_back(read_glyph_coverage(file->bytes).value_or(GlyphCoverage{}));
    }
    return out;
  }();
  return std::any_of(faces.begin(), faces.end(), [cp](const GlyphCoverage& c) { return c.has(cp); });
}

// The code points of `text` that the proportional family cannot draw although a face has them.
std::vector<char32_t> missing_glyphs(std::string_view text) {
  std::vector<char32_t> missing;
  const ImFont* font = font_for(FontFamily::Proportional, 13.0f);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char32_t cp = next_code_point(text, pos);
    if (cp > 0x20 && cp < 0x10000 && some_face_has(cp) &&
        font->FindGlyphNoFallback(static_cast<ImWchar>(cp)) == nullptr) {
      missing.push_back(cp);
    }
  }
  return missing;
}

TEST(Letters, EveryLetterOfACardsMessageHasItsGlyphAfterOneFrame) {
  auto clocks = std::make_shared<FakeClocks>();
  AppHarness h(clocks, letters_account(clocks), std::string("inbox"));
  h.driver.step();
  std::vector<std::pair<std::string, std::string>> cards;  // key, message
  h.with_state([&](Locked& state) {
    for (const Card& c : state->account_data->cards) cards.emplace_back(qso_match_key(c.qso), c.qso.msg);
    return 0;
  });
  ASSERT_EQ(cards.size(), 10u);
  for (const auto& [key, msg] : cards) {
    h.app.selected = key;
    h.driver.step();  // the detail panel's preview card shows the message
    h.driver.step();
    EXPECT_EQ(missing_glyphs(card_preview_message(msg)), std::vector<char32_t>{}) << msg;
  }
  // Every letter is in: the frames that follow draw from the atlas as it is.
  const int bakes = atlas_figures(*ImGui::GetIO().Fonts).bakes;
  for (const auto& [key, msg] : cards) {
    h.app.selected = key;
    h.driver.step();
  }
  EXPECT_EQ(atlas_figures(*ImGui::GetIO().Fonts).bakes, bakes);
}

TEST(Letters, TypedLettersHaveTheirGlyphsAfterOneFrame) {
  auto clocks = std::make_shared<FakeClocks>();
  AppHarness h(clocks, letters_account(clocks), std::string("inbox"));
  h.driver.step();
  ASSERT_TRUE(h.driver.click_name("ricerca"));
  const std::string typed = "\u0141\u00F3d\u017A \u0395\u03BB\u03BB\u03AC\u03B4\u03B1 \u6771\u4EAC \u1EC7 \u0D28";
  h.driver.type_text(typed);
  h.driver.step();
  EXPECT_EQ(h.app.search, typed);
  EXPECT_EQ(missing_glyphs(typed), std::vector<char32_t>{});
}

}  // namespace
}  // namespace quiravel
