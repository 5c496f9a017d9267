// Placeholder until the translation table lands: Italian everywhere.
#include "i18n/tr.hpp"

#include <atomic>

namespace quiravel {

namespace {
std::atomic<std::uint8_t> language_in_force{0};
}

Language current_language() noexcept {
  const auto v = language_in_force.load(std::memory_order_relaxed);
  return (v == 1 || v == 2) ? static_cast<Language>(v) : Language::Italian;
}

void set_language(Language lang) noexcept {
  language_in_force.store(static_cast<std::uint8_t>(lang), std::memory_order_relaxed);
}

std::string_view tr(std::string_view italian) noexcept { return italian; }

std::string trf_list(std::string_view italian_template, std::initializer_list<TrArg> args) {
  const std::string_view t = tr(italian_template);
  std::string out;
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

}  // namespace quiravel
