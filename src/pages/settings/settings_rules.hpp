#pragma once
// What the settings page decides, apart from drawing: the working copy of the timing and
// update sections and its write-back, the figures of its hints, when the full re-read may be
// asked for, the language names and where the user manual lies.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/state.hpp"
#include "i18n/tr.hpp"

namespace quiravel {

// The values that "Tempi delle immagini" and "Aggiornamento dell'elenco" edit.
struct TimingCopy {
  Rules rules;
  std::uint32_t auto_sync_hours = 0;
  bool auto_queue = false;
  friend bool operator==(const TimingCopy&, const TimingCopy&) = default;
};
TimingCopy timing_copy(const Settings& settings);
// Clamps the copy into the rules' ranges and, only when it then differs from `settings`, writes
// it back; true when it wrote (the settings are then changed).
bool write_back_timing(const TimingCopy& copy, Settings& settings);

// Minutes a batch takes at the gap: gap x batch / 60, rounded up.
std::uint32_t batch_minutes(const Rules& rules) noexcept;

// The closed text and entries of the automatic refresh choice (translated).
std::string auto_sync_text(std::uint32_t hours);

// "Rileggi tutto l'elenco…" may act: credentials known, no failed login, no job, and no wait
// left before the next list request.
bool reread_enabled(const CoreState& state, Instant now) noexcept;

// "Italiano", "English" or "Español" for a known code; else "Automatica (<name>)" with the
// name of the language the automatic choice gives.
std::string language_display_name(std::string_view code, Language automatic);

// The manual's base name for the language in force.
std::string_view manual_base_name(Language language) noexcept;
// The manual beside the program file: the base name with ".pdf", then ".html"; none when the
// program file is unknown or neither exists.
std::optional<std::filesystem::path> find_manual(const std::optional<std::filesystem::path>& program_file,
                                                 Language language);

}  // namespace quiravel
