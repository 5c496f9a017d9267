/*
 * Keeps the page's decisions free of drawing, so they follow from the arguments, the language in
 * force and, for the manual, the files on disk. Timing values make a round trip: they are copied
 * out, edited by the page, then clamped and stored by the write-back. Its result tells the caller
 * whether the settings need saving.
 */
#include "pages/settings/settings_rules.hpp"

#include "app/language_choice.hpp"
#include "model/paths.hpp"
#include "pages/downloads/pace_widgets.hpp"
#include "platform/files.hpp"

namespace quiravel {

TimingCopy timing_copy(const Settings& settings) {
  return {settings.rules, settings.auto_sync_hours, settings.auto_queue};
}

bool write_back_timing(const TimingCopy& copy, Settings& settings) {
  // Comparing after the clamp means that a stored value out of range also counts as a difference,
  // so it is corrected and reported even when nothing was edited.
  const TimingCopy clamped{clamp_rules(copy.rules), copy.auto_sync_hours, copy.auto_queue};
  if (clamped == timing_copy(settings)) return false;
  settings.rules = clamped.rules;
  settings.auto_sync_hours = clamped.auto_sync_hours;
  settings.auto_queue = clamped.auto_queue;
  return true;
}

// Adding 59 before the whole division rounds up: 11 s x 200 is 2200 s, and 2259 / 60 gives 37
// minutes.
std::uint32_t batch_minutes(const Rules& rules) noexcept { return (rules.gap_secs * rules.batch + 59u) / 60u; }

std::string auto_sync_text(std::uint32_t hours) {
  if (hours == 0) return std::string(tr("Solo quando lo chiedo"));
  return trf("Da solo, ogni {} ore", hours);
}

bool reread_enabled(const CoreState& state, Instant now) noexcept {
  // No retry time means no wait, and a retry time exactly reached counts as over.
  const bool waiting = state.retry_after && seconds_between(*state.retry_after, now) > 0;
  return usable_account(state) && !state.login_failed && !state.job_label && !waiting;
}

namespace {

std::string_view language_name(Language language) noexcept {
  switch (language) {
    case Language::English: return "English";
    case Language::Spanish: return "Español";
    default: return "Italiano";
  }
}

}  // namespace

std::string language_display_name(std::string_view code, Language automatic) {
  const Language parsed = parse_language_code(code);
  if (parsed != Language::None) return std::string(language_name(parsed));
  return trf("Automatica ({})", language_name(automatic));
}

std::string_view manual_base_name(Language language) noexcept {
  switch (language) {
    case Language::English: return "Quiravel-Manual-EN";
    case Language::Spanish: return "Quiravel-Manual-ES";
    default: return "Manuale-Quiravel";
  }
}

std::optional<std::filesystem::path> find_manual(const std::optional<std::filesystem::path>& program_file,
                                                 Language language) {
  // A bare file name has no parent folder to search, so it is treated like an unknown program
  // file.
  if (!program_file || !program_file->has_parent_path()) return std::nullopt;
  const std::filesystem::path folder = program_file->parent_path();
  for (const char* extension : {".pdf", ".html"}) {
    std::filesystem::path candidate = folder / path_from_utf8(std::string(manual_base_name(language)) + extension);
    // Asks for a plain file, so a folder with the manual's name is passed over.
    if (path_kind(candidate) == PathKind::File) return candidate;
  }
  return std::nullopt;
}

}  // namespace quiravel
