/*
 * Gathers the three locale variables and passes them through effective_locale, then
 * language_of_locale, to get the language.
 */
#include "platform/linux/environment.hpp"
#include "platform/ui_language.hpp"

namespace quiravel {

LocaleEnv current_locale_env() { return {env_value("LC_ALL"), env_value("LC_MESSAGES"), env_value("LANG")}; }

Language system_language() { return language_of_locale(effective_locale(current_locale_env())); }

}  // namespace quiravel
