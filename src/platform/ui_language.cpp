/*
 * Picks the locale name that counts and maps its language part to a supported language.
 */
#include "platform/ui_language.hpp"

namespace quiravel {

std::string_view effective_locale(const LocaleEnv& env) noexcept {
  for (const auto* v : {&env.lc_all, &env.lc_messages, &env.lang}) {
    // The result is a view into env, which must outlive it.
    if (*v && !(*v)->empty()) return **v;
  }
  return {};
}

Language language_of_locale(std::string_view locale) noexcept {
  // language[_territory][.codeset][@modifier]
  const std::string_view code = locale.substr(0, locale.find_first_of("_.@"));
  // Compares the entire code, ignoring ASCII case; want must be lower case. "IT_it.UTF-8" is cut
  // to "IT" and matches "it", while "ita" fails on length.
  const auto is = [code](std::string_view want) {
    if (code.size() != want.size()) return false;
    for (std::size_t i = 0; i < code.size(); ++i) {
      const char c = code[i] >= 'A' && code[i] <= 'Z' ? static_cast<char>(code[i] - 'A' + 'a') : code[i];
      if (c != want[i]) return false;
    }
    return true;
  };
  if (is("it")) return Language::Italian;
  if (is("es")) return Language::Spanish;
  return Language::English;
}

}  // namespace quiravel
