#pragma once
// Translation of the program's texts. Every user-visible text is written in Italian where the
// code uses it and passed through `tr` (or `trf` for templates with "{}" placeholders) when it
// is drawn or stored; both look it up in the compiled-in table for the language in force.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quiravel {

enum class Language : std::uint8_t { Italian = 0, English = 1, Spanish = 2, None = 255 };

// The language in force: one process-wide value, safe to read from any thread.
Language current_language() noexcept;
void set_language(Language lang) noexcept;

// The text to show for an Italian text: its translation, or the text itself. The result
// refers either to the compiled-in table (lives forever) or to the argument's bytes.
std::string_view tr(std::string_view italian) noexcept;

// One argument of `trf`: integers in decimal, texts as they are.
class TrArg {
 public:
  template <class I>
    requires std::is_integral_v<I> && (!std::is_same_v<I, bool>) && (!std::is_same_v<I, char>)
  TrArg(I v) : text_(std::to_string(v)) {}  // NOLINT(google-explicit-constructor)
  TrArg(std::string_view s) : text_(s) {}   // NOLINT(google-explicit-constructor)
  TrArg(const std::string& s) : text_(s) {} // NOLINT(google-explicit-constructor)
  TrArg(const char* s) : text_(s) {}        // NOLINT(google-explicit-constructor)
  const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

// Translates `italian_template` as a whole, then fills its "{}" placeholders from left to
// right. Missing arguments give nothing, extra ones are ignored, and a "{}" inside an argument
// is copied as it is.
std::string trf_list(std::string_view italian_template, std::initializer_list<TrArg> args);

template <class... Args>
std::string trf(std::string_view italian_template, const Args&... args) {
  return trf_list(italian_template, {TrArg(args)...});
}

#ifdef QUIRAVEL_I18N_TEST_HOOKS
// Test builds only. While recording, every `tr` (and so every `trf`) that runs with English or
// Spanish in force and finds no row for its text adds that Italian text to a set; UI tests use
// it to prove that every text they drew has its row. Safe from any thread.
void start_recording_missing_translations();  // empties the set and starts recording
void stop_recording_missing_translations();
std::vector<std::string> missing_translations();  // the recorded texts, sorted, each once

// Whether this process has built the lookup map yet.
bool translation_map_built() noexcept;
#endif

}  // namespace quiravel
