#include "platform/windows/ui_language.hpp"

#include <windows.h>

#include "platform/ui_language.hpp"

namespace quiravel {

Language win::language_of_langid(std::uint16_t langid) noexcept {
  switch (PRIMARYLANGID(langid)) {
    case LANG_ITALIAN: return Language::Italian;
    case LANG_SPANISH: return Language::Spanish;
    default: return Language::English;
  }
}

// Windows has no locale variables; the desktop's display language answers instead.
LocaleEnv current_locale_env() { return {}; }

Language system_language() { return win::language_of_langid(GetUserDefaultUILanguage()); }

}  // namespace quiravel
