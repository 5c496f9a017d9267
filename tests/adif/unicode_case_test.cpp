#include <gtest/gtest.h>

#include <string>

#include "adif/unicode_case.hpp"

namespace quiravel {
namespace {

// The lookups search the generated tables by halves: each must be sorted, its ranges must not
// overlap, and every range must be the right way round.
TEST(UnicodeCase, GeneratedTablesAreOrdered) {
  using namespace unicode_data;
  const struct {
    const char* name;
    const CodeRange* table;
    std::size_t count;
  } range_tables[] = {{"lowercase", lowercase, lowercase_count},
                      {"cased", cased, cased_count},
                      {"case_ignorable", case_ignorable, case_ignorable_count},
                      {"word", word, word_count}};
  for (const auto& t : range_tables) {
    ASSERT_GT(t.count, 100u) << t.name;
    for (std::size_t i = 0; i < t.count; ++i) {
      EXPECT_LE(t.table[i].first, t.table[i].last) << t.name << " row " << i;
      if (i > 0) {
        EXPECT_LT(t.table[i - 1].last, t.table[i].first) << t.name << " row " << i;
      }
    }
  }
  ASSERT_GT(simple_case_count, 1000u);
  for (std::size_t i = 1; i < simple_case_count; ++i) EXPECT_LT(simple_case[i - 1].code, simple_case[i].code) << i;
  ASSERT_GT(special_case_count, 50u);
  for (std::size_t i = 1; i < special_case_count; ++i) EXPECT_LT(special_case[i - 1].code, special_case[i].code) << i;
}

std::string upper(char32_t c) {
  std::string out;
  append_unicode_upper(out, c);
  return out;
}

std::string lower(char32_t c) {
  std::string out;
  append_unicode_lower(out, c);
  return out;
}

TEST(UnicodeCase, MappingsAndPropertiesAcrossScripts) {
  const struct {
    char32_t c;
    const char* upper;
    const char* lower;
    bool is_lower;
    bool is_word;
  } rows[] = {
      {U'A', "A", "a", false, true},
      {U'\'', "'", "'", false, false},
      {0x1EC6, "\xE1\xBB\x86", "\xE1\xBB\x87", false, true},   // Ệ
      {0x0531, "\xD4\xB1", "\xD5\xA1", false, true},           // Armenian Ա
      {0x10A0, "\xE1\x82\xA0", "\xE2\xB4\x80", false, true},   // Georgian Ⴀ -> ⴀ
      {0x13A0, "\xE1\x8E\xA0", "\xEA\xAD\xB0", false, true},   // Cherokee Ꭰ -> ꭰ
      {0x10400, "\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", false, true},  // Deseret, beyond the first plane
      {0x00DF, "SS", "\xC3\x9F", true, true},                  // ß upper-cases to two letters
      {0x0130, "\xC4\xB0", "i\xCC\x87", false, true},          // İ lower-cases to i + U+0307
      {0xFB03, "FFI", "\xEF\xAC\x83", true, true},             // ﬃ
      {0x00AA, "\xC2\xAA", "\xC2\xAA", true, true},            // ª: lower case without a mapping
      {0x0301, "\xCC\x81", "\xCC\x81", false, true},           // combining acute: part of a word
      {0x00B2, "\xC2\xB2", "\xC2\xB2", false, true},           // ²: a number
      {0xFF08, "\xEF\xBC\x88", "\xEF\xBC\x88", false, false},  // fullwidth "("
      {0x2019, "\xE2\x80\x99", "\xE2\x80\x99", false, false},  // right single quotation mark
      {0x4E2D, "\xE4\xB8\xAD", "\xE4\xB8\xAD", false, true},   // 中, inside a block given by its ends
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(static_cast<unsigned>(r.c));
    EXPECT_EQ(upper(r.c), r.upper);
    EXPECT_EQ(lower(r.c), r.lower);
    EXPECT_EQ(is_unicode_lowercase(r.c), r.is_lower);
    EXPECT_EQ(is_unicode_letter_mark_or_number(r.c), r.is_word);
  }
  EXPECT_TRUE(is_unicode_cased(U'A'));
  EXPECT_FALSE(is_unicode_cased(0x4E2D));
  EXPECT_TRUE(is_unicode_case_ignorable(U'\''));
  EXPECT_TRUE(is_unicode_case_ignorable(0x0301));
  EXPECT_FALSE(is_unicode_case_ignorable(U'A'));
}

}  // namespace
}  // namespace quiravel
