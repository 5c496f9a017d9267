// The translation lookup: the language in force and the map from Italian text to its English
// and Spanish text.
#include "i18n/tr.hpp"

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "i18n/translations.hpp"

#ifdef QUIRAVEL_I18N_TEST_HOOKS
#include <mutex>
#include <set>
#endif

namespace quiravel {

namespace {

// One byte read by the UI thread and the worker alike; a change shows at the next `tr`.
std::atomic<std::uint8_t> language_in_force{0};

// Keys and values point into the constant table, so the map owns no text. The table's keys are
// fixed at build time, so the standard hash is enough: nobody outside chooses them.
using TranslationMap =
    std::unordered_map<std::string_view, std::pair<std::string_view, std::string_view>>;

#ifdef QUIRAVEL_I18N_TEST_HOOKS
std::atomic<bool> map_built{false};
std::atomic<bool> recording{false};
std::mutex missing_mutex;
// Never destroyed, like the map below.
std::set<std::string, std::less<>>& missing = *new std::set<std::string, std::less<>>;

void record_missing(std::string_view italian) noexcept {
  if (!recording.load(std::memory_order_relaxed)) return;
  try {
    const std::lock_guard lock(missing_mutex);
    if (recording.load(std::memory_order_relaxed) && missing.find(italian) == missing.end())
      missing.emplace(italian);
  } catch (...) {
    // A test facility: losing one entry to a failed allocation must not end the program.
  }
}
#endif

TranslationMap build_translation_map() {
  TranslationMap map;
  map.reserve(TRANSLATIONS.size());
  for (const TranslationRow& row : TRANSLATIONS) map.emplace(row.it, std::pair(row.en, row.es));
#ifdef QUIRAVEL_I18N_TEST_HOOKS
  map_built.store(true);
#endif
  return map;
}

// Built by the first lookup that needs it; a thread arriving meanwhile waits for it. Never
// destroyed: the worker thread may still translate a message while the process ends.
const TranslationMap& translation_map() {
  static const TranslationMap* const map = new TranslationMap(build_translation_map());
  return *map;
}

}  // namespace

Language current_language() noexcept {
  const auto v = language_in_force.load(std::memory_order_relaxed);
  return (v == 1 || v == 2) ? static_cast<Language>(v) : Language::Italian;
}

void set_language(Language lang) noexcept {
  language_in_force.store(static_cast<std::uint8_t>(lang), std::memory_order_relaxed);
}

std::string_view tr(std::string_view italian) noexcept {
  const auto lang = language_in_force.load(std::memory_order_relaxed);
  if (lang != 1 && lang != 2) return italian;  // Italian needs no lookup and never builds the map
  if (italian.empty()) return italian;         // no text (a check box without a label): no row needed
  const TranslationMap& map = translation_map();
  const auto found = map.find(italian);
  if (found == map.end()) {
#ifdef QUIRAVEL_I18N_TEST_HOOKS
    record_missing(italian);
#endif
    return italian;
  }
  const std::string_view text = lang == 1 ? found->second.first : found->second.second;
  return text.empty() ? italian : text;
}

std::string trf_list(std::string_view italian_template, std::initializer_list<TrArg> args) {
  const std::string_view t = tr(italian_template);
  std::string out;
  out.reserve(t.size() + 16 * args.size());
  auto next = args.begin();
  std::size_t i = 0;
  while (i < t.size()) {
    const std::size_t p = t.find("{}", i);
    if (p == std::string_view::npos) {
      out.append(t.substr(i));
      break;
    }
    out.append(t.substr(i, p - i));
    if (next != args.end()) out.append((next++)->text());
    i = p + 2;
  }
  return out;
}

#ifdef QUIRAVEL_I18N_TEST_HOOKS
void start_recording_missing_translations() {
  const std::lock_guard lock(missing_mutex);
  missing.clear();
  recording.store(true);
}

void stop_recording_missing_translations() {
  const std::lock_guard lock(missing_mutex);
  recording.store(false);
}

std::vector<std::string> missing_translations() {
  const std::lock_guard lock(missing_mutex);
  return {missing.begin(), missing.end()};
}

bool translation_map_built() noexcept { return map_built.load(); }
#endif

}  // namespace quiravel
