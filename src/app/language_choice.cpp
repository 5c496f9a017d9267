/*
 * Finds the language in force by trying sources in order, each giving way to the next when it
 * yields Language::None. One parser reads the codes of both the settings and lingua.ini, so the
 * two accept the same words. The automatic choice is made once and then kept, and leaving the
 * sample data uses it again when the settings read back hold no known code.
 */
#include "app/language_choice.hpp"

#include <array>
#include <string>

#include "core/accounts.hpp"
#include "model/text.hpp"
#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/ui_language.hpp"

namespace quiravel {

Language parse_language_code(std::string_view text) noexcept {
  if (!is_valid_utf8(text)) return Language::None;
  const std::string_view trimmed = trim_unicode_space(text);
  // The limit of 16 bytes also keeps the copy below inside `buf`.
  if (trimmed.empty() || trimmed.size() > 16) return Language::None;
  std::array<char, 16> buf{};
  // Bytes outside ASCII stay as they are, so "Español" matches but "ESPAÑOL", with its capital Ñ,
  // does not.
  for (std::size_t i = 0; i < trimmed.size(); ++i) buf[i] = ascii_lower(trimmed[i]);
  const std::string_view code(buf.data(), trimmed.size());
  static constexpr struct {
    std::string_view code;
    Language lang;
  } codes[] = {
      {"it", Language::Italian},  {"italian", Language::Italian}, {"italiano", Language::Italian},
      {"en", Language::English},  {"english", Language::English}, {"inglese", Language::English},
      {"es", Language::Spanish},  {"spanish", Language::Spanish}, {"spagnolo", Language::Spanish},
      {"español", Language::Spanish},
  };
  for (const auto& c : codes) {
    if (c.code == code) return c.lang;
  }
  return Language::None;
}

Language language_from_ini(std::string_view text) noexcept {
  constexpr std::string_view key = "lingua=";
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    // The rest is set before the line is judged, so each `continue` moves on; a last line without
    // "\n" leaves it empty and ends the loop.
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = trim_unicode_space(line);
    // The key must match exactly: "Lingua=it" and "lingua =it" are skipped, while "lingua= IT" is
    // accepted because the code is trimmed and lower-cased later.
    if (line.size() <= 6 || !line.starts_with(key)) continue;
    const Language lang = parse_language_code(line.substr(key.size()));
    // An unknown code does not end the search: "lingua=fr" followed by "lingua=es" gives Spanish.
    if (lang != Language::None) return lang;
  }
  return Language::None;
}

Language choose_language(std::string_view settings_language, const LanguageSources& sources) {
  if (const Language lang = parse_language_code(settings_language); lang != Language::None) return lang;
  if (sources.program_file) {
    // A few lines are expected; anything large is not a language file.
    const auto text = read_whole_file_capped(sources.program_file->parent_path() / "lingua.ini", 1 << 16);
    if (text && is_valid_utf8(*text)) {
      if (const Language lang = language_from_ini(*text); lang != Language::None) return lang;
    }
  }
  // Both an unset function and one that returns None end in English, which keeps the promise of a
  // known language.
  const Language system = sources.system_language ? sources.system_language() : Language::English;
  return system == Language::None ? Language::English : system;
}

Language choose_language(std::string_view settings_language) {
  return choose_language(settings_language, LanguageSources{program_file(), [] { return system_language(); }});
}

Language automatic_language() {
  static const Language automatic = choose_language("");
  return automatic;
}

Language language_for_setting(std::string_view settings_language) {
  const Language lang = parse_language_code(settings_language);
  return lang != Language::None ? lang : automatic_language();
}

bool leave_sample_data(Locked& state) {
  // A copy, because the reload replaces the settings it is compared with.
  const std::string sample_language = state->settings.language;
  if (!reload_from_disk(state)) return false;
  // The same setting keeps the language in force, which may be the command line's.
  if (state->settings.language != sample_language) set_language(language_for_setting(state->settings.language));
  return true;
}

}  // namespace quiravel
