/*
 * Pins down the text rules that matching relies on: how a contact becomes a match key, when two
 * modes count as the same, which report a mode gets by default, and how strings are trimmed, cut
 * and repaired. Each test feeds literal inputs to free functions and compares exact results. The
 * tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "model/keys.hpp"
#include "model/text.hpp"
#include "test_records/qso.hpp"

namespace quiravel {
namespace {

using testing::qso;

TEST(Keys, MatchKeyTable) {
  // The 40 seconds must not show up in a key: 14:05:40 becomes 202403151405.
  const DateTime t = make_date_time(2024, 3, 15, 14, 5, 40);
  // The submode, when set, decides the last part of the key: USB folds to SSB and BPSK31 to PSK31.
  // Folding depends on letter case, so usb stays as it is. A bar inside a call is not escaped.
  const struct {
    Qso q;
    const char* key;
  } rows[] = {
      {Qso{}, "|197001010000||"},
      {qso("N0CALL", t, "20m", "SSB", "USB"), "N0CALL|202403151405|20m|SSB"},
      {qso("N0CALL", t, "20m", "SSB", "usb"), "N0CALL|202403151405|20m|usb"},
      {qso("N0CALL", t, "20m", "BPSK31"), "N0CALL|202403151405|20m|PSK31"},
      {qso("A|B", t, "2m", "FM"), "A|B|202403151405|2m|FM"},
      {qso("X", make_date_time(1, 1, 1), "6m", "CW"), "X|000101010000|6m|CW"},
  };
  for (const auto& r : rows) EXPECT_EQ(qso_match_key(r.q), r.key);

  // Same minute: same key; the next minute: another key.
  EXPECT_EQ(qso_match_key(qso("A", make_date_time(2024, 1, 1, 14, 5, 0), "20m", "CW")),
            qso_match_key(qso("A", make_date_time(2024, 1, 1, 14, 5, 40), "20m", "CW")));
  // One second apart, yet the keys differ, because the time is cut to the minute rather than
  // compared by distance.
  EXPECT_NE(qso_match_key(qso("A", make_date_time(2024, 1, 1, 14, 5, 59), "20m", "CW")),
            qso_match_key(qso("A", make_date_time(2024, 1, 1, 14, 6, 0), "20m", "CW")));
}

TEST(Keys, ModesMatchTable) {
  const struct {
    Qso a, b;
    bool match;
  } rows[] = {
      {qso("", {}, "", "PSK", "PSK31"), qso("", {}, "", "PSK"), true},
      {qso("", {}, "", "SSB", "USB"), qso("", {}, "", "SSB", "LSB"), true},
      {qso("", {}, "", "MFSK", "FT4"), qso("", {}, "", "MFSK", "FT8"), false},
      {qso("", {}, "", "MFSK", "FT8"), qso("", {}, "", "FT8"), true},
      {qso("", {}, "", ""), qso("", {}, "", ""), true},
      {qso("", {}, "", "CW"), qso("", {}, "", "SSB"), false},
      {qso("", {}, "", "MFSK", "FT8"), qso("", {}, "", "MFSK"), true},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(modes_match(r.a, r.b), r.match) << qso_match_key(r.a) << " vs " << qso_match_key(r.b);
    // Swapping the sides must not change the answer.
    EXPECT_EQ(modes_match(r.b, r.a), r.match);
  }
}

TEST(Keys, DefaultReport) {
  EXPECT_EQ(default_report(qso("", {}, "", "SSB", "USB")), "59");
  EXPECT_EQ(default_report(qso("", {}, "", "AM")), "59");
  EXPECT_EQ(default_report(qso("", {}, "", "PSK", "BPSK31")), "599");
  EXPECT_EQ(default_report(qso("", {}, "", "MFSK", "FT8")), "");
  // The lower-case submode is not recognised and hides the SSB mode, so there is no default.
  EXPECT_EQ(default_report(qso("", {}, "", "SSB", "usb")), "");
  EXPECT_EQ(default_report(Qso{}), "");
}

TEST(Keys, KeyMapPointsAtTheLastDuplicate) {
  CardList cards(3);
  cards[0].qso = qso("A", {}, "20m", "CW");
  cards[1].qso = qso("B", {}, "20m", "CW");
  cards[2].qso = qso("A", {}, "20m", "CW");
  const KeyMap map = card_key_index(cards);
  EXPECT_EQ(map.size(), 2u);
  EXPECT_EQ(map.find(std::string_view("A|197001010000|20m|CW"))->second, 2u);
  EXPECT_TRUE(card_key_index({}).empty());
  // Position 9 is past the three cards and is skipped; the others keep the order asked for, 2
  // before 1.
  EXPECT_EQ(card_keys_at(cards, {2, 9, 1}), (std::vector<std::string>{"A|197001010000|20m|CW", "B|197001010000|20m|CW"}));
}

TEST(Text, ConversionTable) {
  // One hyphen per character, not per byte: the two at the end stand for the space and the
  // two-byte à.
  EXPECT_EQ(sanitize_file_part("IK2/P à"), "IK2-P--");
  EXPECT_EQ(sanitize_file_part("a_Z-9"), "a_Z-9");
  EXPECT_EQ(printable_ascii("Città\tA"), "Citt??A");
  EXPECT_EQ(printable_ascii("a\r\nb~\x7f"), "a??b~?");
  EXPECT_EQ(latin1_to_string("\x43\x69\x74\x74\xE0"), "Città");
  EXPECT_EQ(take_chars("àèì", 2), "àè");
  EXPECT_EQ(take_chars("àèì", 10), "àèì");
  EXPECT_EQ(take_chars("", 3), "");
  EXPECT_EQ(to_ascii_upper("ik2àb"), "IK2àB");
}

TEST(Text, Utf8RepairTable) {
  const struct {
    std::string in, out;
  } rows[] = {
      {"plain", "plain"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xC3", "\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},      // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},                // truncated 4-byte form: one replacement
      {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
      {"a\xFFz", "a\xEF\xBF\xBDz"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(to_valid_utf8(r.in), r.out);
    // A text is valid exactly when the repair leaves it unchanged, so one table checks both
    // functions.
    EXPECT_EQ(is_valid_utf8(r.in), r.in == r.out);
  }
}

TEST(Text, UnicodeTrim) {
  EXPECT_EQ(trim_unicode_space("\xC2\xA0 \t x y\xE3\x80\x80\n"), "x y");
  EXPECT_EQ(trim_unicode_space("\xE2\x80\x83"), "");
  EXPECT_EQ(trim_unicode_space("é"), "é");
  EXPECT_EQ(trim_ascii_space(" \r\nEOR\t"), "EOR");
}

}  // namespace
}  // namespace quiravel
