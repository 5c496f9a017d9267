/*
 * Checks the text and size helpers with plain inputs and expected results, without drawing a
 * frame. The first tests cover durations, no-break spaces and dates. The later ones cover cutting
 * UTF-8 text by characters or by bytes, and the scale, call size and message length that the card
 * preview is laid out with.
 */
#include <gtest/gtest.h>

#include "model/text.hpp"
#include "widgets/card_preview.hpp"
#include "widgets/format.hpp"

namespace quiravel {
namespace {

// Up to 119 the value stays in seconds, negative ones included. From 120 to 3599 it is minutes
// rounded up, so 121 gives 3 min. From 3600 leftover seconds are dropped: 3725 is 1 h, 2 min and 5
// s and shows "1 h 02 min". Hours never roll over into days.
TEST(FormatDuration, FollowsTheUnitRules) {
  const struct {
    std::int64_t secs;
    const char* text;
  } cases[] = {
      {-5, "-5 s"},       {0, "0 s"},          {119, "119 s"},       {120, "2 min"},
      {121, "3 min"},     {3599, "60 min"},    {3600, "1 h 00 min"}, {3725, "1 h 02 min"},
      {90061, "25 h 01 min"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_duration(c.secs), c.text) << c.secs;
}

TEST(KeepNumbersWithNextWord, OnlyTheSpaceAfterAFigureBinds) {
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"periodo de 3 h.", "periodo de 3\u00A0h."},
      {"about 41 min.", "about 41\u00A0min."},
      {"1 h 02 min", "1\u00A0h 02\u00A0min"},
      {"IK2ABC saluta", "IK2ABC saluta"},  // a call that ends in a letter
      {"fine 3", "fine 3"},                // nothing follows
      {"3  spazi", "3  spazi"},            // two spaces stay breakable
      {"3\nriga", "3\nriga"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(keep_numbers_with_next_word(c.text), c.want) << c.text;
}

// Seconds are cut, not rounded: 07:09:59 stays 07:09. The year is padded to four digits.
TEST(FormatQsoWhen, WritesDayMonthYearAndTime) {
  Qso q;
  q.when = make_date_time(2024, 3, 5, 7, 9, 59);
  EXPECT_EQ(format_qso_when(q), "05/03/2024 07:09");
  EXPECT_EQ(format_day_month_time(q.when), "05/03 07:09");
  q.when = make_date_time(987, 12, 31, 23, 0);
  EXPECT_EQ(format_qso_when(q), "31/12/0987 23:00");
}

TEST(TextCuts, CutCharsCountsCharactersNotBytes) {
  const struct {
    const char* text;
    std::size_t max;
    const char* want;
  } cases[] = {
      {"", 3, ""},
      {"abc", 3, "abc"},
      {"abcd", 3, "abc\u2026"},
      {"perché", 6, "perché"},          // six characters, seven bytes
      {"perché sì", 6, "perché\u2026"},
      {"è\U0001F4E1x", 2, "è\U0001F4E1\u2026"},  // a four-byte character kept whole
      {"\xC3\xA8\xFF\xFEz", 3, "\xC3\xA8\xFF\xFE\u2026"},  // ill-formed bytes count one each
  };
  for (const auto& c : cases) EXPECT_EQ(cut_chars(c.text, c.max), c.want) << c.text << " / " << c.max;
}

TEST(TextCuts, Utf8PrefixNeverSplitsACharacter) {
  const std::string text = "a\u00E8\u20AC\U0001F4E1z";  // 1 + 2 + 3 + 4 + 1 bytes
  // Offsets where a character ends. The largest one within the limit is the expected size: limit 5
  // gives 3, because the euro sign fills bytes 3 to 5.
  const std::size_t char_ends[] = {0, 1, 3, 6, 10, 11};
  for (std::size_t limit = 0; limit <= text.size() + 1; ++limit) {
    const auto prefix = utf8_prefix(text, limit);
    EXPECT_TRUE(is_valid_utf8(prefix)) << limit;
    std::size_t want = 0;
    for (std::size_t e : char_ends) {
      if (e <= limit) want = e;
    }
    EXPECT_EQ(prefix.size(), want) << limit;
  }
  // Stray continuation bytes are characters of their own: the limit may fall between them.
  EXPECT_EQ(utf8_prefix("a\x80\x80\x80\x80", 3), "a\x80\x80");
}

// The scale is width / 330 held between 0.4 and 4, and the rounding is 4 times the scale in whole
// points: 264 gives 0.8, then 3.2, then 3.
TEST(CardPreview, ScaleChoosesTheLayout) {
  const struct {
    float width;
    float scale;
    float rounding;
    bool small;
  } cases[] = {
      {100.0f, 0.4f, 2.0f, true},  // clamped up
      {200.0f, 200.0f / 330.0f, 2.0f, true},
      {264.0f, 0.8f, 3.0f, false},  // the first full layout
      {330.0f, 1.0f, 4.0f, false},
      {5000.0f, 4.0f, 16.0f, false},  // clamped down
  };
  for (const auto& c : cases) {
    const auto layout = card_preview_layout(c.width);
    EXPECT_FLOAT_EQ(layout.scale, c.scale) << c.width;
    EXPECT_FLOAT_EQ(layout.rounding, c.rounding) << c.width;
    EXPECT_EQ(layout.small, c.small) << c.width;
  }
}

TEST(CardPreview, CallSizeAndMessageCut) {
  EXPECT_FLOAT_EQ(card_preview_call_size("IK2ABC/P", 1.0f), 34.0f);   // 8 bytes
  EXPECT_FLOAT_EQ(card_preview_call_size("IK2ABC/QR", 1.0f), 22.0f);  // 9 bytes
  EXPECT_FLOAT_EQ(card_preview_call_size("IK2ABC", 0.5f), 17.0f);

  // The limit is 46 characters, not bytes, so the added "!" is the 47th and gives way to the
  // ellipsis.
  const std::string exact = std::string(40, 'x') + "àèìòùé";  // 46 characters, 52 bytes
  EXPECT_EQ(card_preview_message(exact), exact);
  EXPECT_EQ(card_preview_message(exact + "!"), exact + "\u2026");
}

}  // namespace
}  // namespace quiravel
