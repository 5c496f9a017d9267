#pragma once
// The language of the user's desktop, for a first start without a chosen language.

#include <optional>
#include <string>
#include <string_view>

#include "i18n/tr.hpp"

namespace quiravel {

// The locale variables in the order they count.
struct LocaleEnv {
  std::optional<std::string> lc_all;
  std::optional<std::string> lc_messages;
  std::optional<std::string> lang;
};

// The first non-empty of LC_ALL, LC_MESSAGES and LANG ("" when all are empty or unset).
std::string_view effective_locale(const LocaleEnv& env) noexcept;

// The language of a locale name such as "it_IT.UTF-8" or "es": Italian for "it", Spanish for
// "es", English for anything else ("C", "POSIX", "de_DE", an empty name). Never None.
Language language_of_locale(std::string_view locale) noexcept;

LocaleEnv current_locale_env();

// The language of the running user's desktop: Italian, Spanish, else English.
Language system_language();

}  // namespace quiravel
