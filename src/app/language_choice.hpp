#pragma once
// Which language the window speaks: a code typed by the user (option or settings), else the
// first known code of "lingua.ini" next to the program file, else the system's language.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "i18n/tr.hpp"

namespace quiravel {

// "it"/"italian"/"italiano", "en"/"english"/"inglese", "es"/"spanish"/"spagnolo"/"español",
// after trimming white space and lower-casing ASCII letters; anything else is Language::None.
Language parse_language_code(std::string_view text) noexcept;

// The first line of a "lingua.ini" text that, trimmed, reads "lingua=<known code>" (lines end
// at "\n", a "\r" before it dropped); Language::None when there is none.
Language language_from_ini(std::string_view text) noexcept;

// Where the choice looks beyond the settings' text.
struct LanguageSources {
  std::optional<std::filesystem::path> program_file;  // none: no lingua.ini to read
  std::function<Language()> system_language;           // never returns Language::None
};

// The settings' code when known, else lingua.ini beside the program file (when it can be read
// as UTF-8 text), else the system language. Never Language::None.
Language choose_language(std::string_view settings_language, const LanguageSources& sources);
// The same with this process's program file and the user's system language.
Language choose_language(std::string_view settings_language);

// The language that the settings' code puts in force when the user chooses it: the code when
// known, else the automatic choice (lingua.ini, else the system's language), read once, as
// neither changes while the program runs.
Language language_for_setting(std::string_view settings_language);
Language automatic_language();

class Locked;

// Leaves the sample data for the data on disk (`reload_from_disk`), and puts the language of
// the settings read back in force when the sample data had another: a language chosen among
// them is dropped with the other settings, from the window as from the settings' box. False,
// with nothing changed, while a job runs.
bool leave_sample_data(Locked& state);

}  // namespace quiravel
