// Which language the window speaks: option or settings code, lingua.ini, system language.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>

#include "app/language_choice.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

// Trimming goes beyond ASCII blanks: the no-break spaces (bytes C2 A0) around "it" go too, while
// the blank inside "e n" stays and spoils the code. Lower-casing covers ASCII only, so "ESPAÑOL"
// keeps its capital Ñ and misses "español".
TEST(LanguageCode, KnownCodesAfterTrimmingAndLowerCasing) {
  const struct {
    std::string_view text;
    Language lang;
  } rows[] = {
      {"it", Language::Italian},        {"Italiano", Language::Italian}, {"ITALIAN", Language::Italian},
      {"EN", Language::English},        {"  english \t", Language::English}, {"inglese", Language::English},
      {"es", Language::Spanish},        {"Spagnolo", Language::Spanish}, {"español", Language::Spanish},
      {"SPANISH", Language::Spanish},   {"", Language::None},            {"   ", Language::None},
      {"e n", Language::None},          {"fr", Language::None},          {"ESPAÑOL", Language::None},
      {"it\xff", Language::None},       {"\xc2\xa0it\xc2\xa0", Language::Italian},
  };
  for (const auto& r : rows) EXPECT_EQ(parse_language_code(r.text), r.lang) << r.text;
}

// An unknown code doesn't end the search: "klingon" is passed over and the next line gives Spanish
// before "en" is reached. The key must be lower case and touch the "=", while blanks after it are
// trimmed with the value.
TEST(LanguageIni, FirstLineWithAKnownCodeWins) {
  const struct {
    std::string_view text;
    Language lang;
  } rows[] = {
      {"lingua=klingon\n   lingua=es  \nlingua=en\n", Language::Spanish},
      {"lingua=en\r\nlingua=es\r\n", Language::English},
      {"Lingua=en\nlingua = es\nlingua =it\nlingua= it\n", Language::Italian},  // only the last one reads
      {"[sezione]\n# lingua=en\nlingua=\n", Language::None},
      {"lingua=EN", Language::English},
      {"", Language::None},
  };
  for (const auto& r : rows) EXPECT_EQ(language_from_ini(r.text), r.lang) << r.text;
}

class ChooseLanguage : public ::testing::Test {
 protected:
  // Declared first because `dir` refers to its path and `program` is built from `dir`; members are
  // initialised in this order.
  testing::TempDir folder;
  const std::filesystem::path& dir = folder.path();
  std::filesystem::path program = dir / "quiravel";

  void write_ini(std::string_view text) {
    // Opening truncates, so a second call replaces the first text; binary mode keeps the bytes and
    // line ends as given.
    std::ofstream out(dir / "lingua.ini", std::ios::binary);
    out << text;
  }
  // The system language is fixed to Spanish, which no test writes elsewhere, so the result tells
  // which source answered.
  LanguageSources sources(std::optional<std::filesystem::path> program_file) {
    return LanguageSources{std::move(program_file), [] { return Language::Spanish; }};
  }
};

TEST_F(ChooseLanguage, SettingsThenIniThenSystem) {
  write_ini("lingua=en\n");
  EXPECT_EQ(choose_language("it", sources(program)), Language::Italian);
  EXPECT_EQ(choose_language("tedesco", sources(program)), Language::English);
  // The ini still says "en", but without a program path there is no folder to find it in.
  EXPECT_EQ(choose_language("", sources(std::nullopt)), Language::Spanish);
  write_ini("lingua=fr\n");
  EXPECT_EQ(choose_language("", sources(program)), Language::Spanish);
}

TEST_F(ChooseLanguage, IniThatIsNotUtf8IsPassedOver) {
  // The first line alone would give English: the bad bytes after it discard the whole file, not
  // just their own line.
  write_ini("lingua=en\n\xff\xfe");
  EXPECT_EQ(choose_language("", sources(program)), Language::Spanish);
}

}  // namespace
}  // namespace quiravel
