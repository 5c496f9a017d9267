/*
 * Checks how the window's language is derived from the environment: one locale is picked from
 * three variables, and its language part then decides between Italian, Spanish and English.
 */
#include <gtest/gtest.h>

#include "platform/ui_language.hpp"

namespace quiravel {
namespace {

TEST(UiLanguage, FirstNonEmptyLocaleVariableCounts) {
  // An empty variable is skipped just like an unset one.
  const struct {
    LocaleEnv env;
    std::string_view locale;
  } cases[] = {
      {{"it_IT.UTF-8", "es_ES.UTF-8", "en_US.UTF-8"}, "it_IT.UTF-8"},
      {{"", "es_ES.UTF-8", "it_IT.UTF-8"}, "es_ES.UTF-8"},
      {{std::nullopt, "", "it_IT.UTF-8"}, "it_IT.UTF-8"},
      {{std::nullopt, std::nullopt, std::nullopt}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(effective_locale(c.env), c.locale);
}

TEST(UiLanguage, ItalianAndSpanishLocalesElseEnglish) {
  // Case is ignored, and the language part must match whole: "it_CH" and "it@euro" are Italian,
  // while "ita" and "est_EE" fall to English.
  const struct {
    std::string_view locale;
    Language language;
  } cases[] = {
      {"it_IT.UTF-8", Language::Italian}, {"it_CH", Language::Italian},      {"it", Language::Italian},
      {"IT_it", Language::Italian},       {"it@euro", Language::Italian},    {"es_AR.UTF-8", Language::Spanish},
      {"es", Language::Spanish},          {"en_GB.UTF-8", Language::English}, {"de_DE", Language::English},
      {"C", Language::English},           {"POSIX", Language::English},      {"C.UTF-8", Language::English},
      {"", Language::English},            {"ita", Language::English},        {"est_EE", Language::English},
  };
  for (const auto& c : cases) EXPECT_EQ(language_of_locale(c.locale), c.language) << c.locale;
}

}  // namespace
}  // namespace quiravel
