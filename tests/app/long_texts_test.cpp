// Texts of any length in headless frames: a card's note and image error and the lines of the
// activity log, as an old or hostile file may hold them, are drawn cut and the frame goes on
// (ImGui numbers a window's vertices with 16 bits and aborts beyond them).
#include <gtest/gtest.h>

#include <string>

#include "app_harness.hpp"
#include "model/text.hpp"
#include "widgets/format.hpp"
#include "widgets/text.hpp"

namespace quiravel {
namespace {

using testing::AppHarness;

// `chars` characters of words and spaces, made by doubling so that a gigabyte takes a moment.
std::string long_text(std::size_t chars) {
  std::string out;
  out.reserve(chars);
  out = "parola ";
  while (out.size() < chars) out.append(out, 0, std::min(out.size(), chars - out.size()));
  out.resize(chars);
  return out;
}

// A 50,000-character note and image error, and a note of 1 GiB (one string of that size lives
// at a time: with ASan's shadow memory the test stays under 1.5 GiB).
TEST(LongTexts, CardDetailDrawsAnyNote) {
  const struct {
    const char* name;
    std::size_t note_chars;
    std::size_t error_chars;
  } rows[] = {
      {"50,000 characters", 50'000, 50'000},
      {"1 GiB", std::size_t{1} << 30, 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    // Tall enough that the whole panel is in view.
    AppHarness h(std::nullopt, std::nullopt, testing::DriverOptions{{1280.0f, 4000.0f}});
    h.with_state([&](Locked& state) {
      Card c = testing::pending_card("IK0AA", 0);
      c.note = long_text(row.note_chars);
      if (row.error_chars > 0) c.image_error = long_text(row.error_chars);
      state->account_data.edit().cards.push_back(std::move(c));
      ++state->data_version;
      return 0;
    });
    h.driver.step(3);
    ASSERT_TRUE(h.app.selected);
    // The panel was drawn to its end.
    EXPECT_TRUE(h.driver.widgets().find_label("Rifiutala sul sito eQSL"));
  }
}

// Two hundred lines of 50,000 characters each in the download page's activity view: the frames
// end (before, ImGui aborted the process in the first one).
TEST(LongTexts, ActivityViewDrawsAnyLine) {
  AppHarness h(std::string("coda"), std::nullopt, testing::DriverOptions{{1280.0f, 1800.0f}});
  h.with_state([&](Locked& state) {
    for (int i = 0; i < 200; ++i) {
      state->activity_log.push_back(ActivityEntry{long_text(50'000), h.clocks->utc_now(), LogKind::Error});
    }
    return 0;
  });
  h.driver.step(3);
  EXPECT_EQ(h.with_state([](Locked& state) { return state->activity_log.size(); }), 200u);
}

TEST(LongTexts, DrawnTextIsCutWithAnEllipsis) {
  EXPECT_EQ(drawable_text("breve"), "breve");
  const std::string cut = drawable_text(long_text(50'000));
  EXPECT_TRUE(cut.starts_with("parola parola "));
  EXPECT_TRUE(cut.ends_with(ellipsis));
  EXPECT_EQ(count_chars(cut), max_drawn_chars);
}

}  // namespace
}  // namespace quiravel
