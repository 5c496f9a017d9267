/*
 * Maps pages to their Italian labels, which callers translate, and an optional start word to the
 * page and flags to open with.
 */
#include "ui/page.hpp"

namespace quiravel {

std::string_view page_label(Page page) noexcept {
  switch (page) {
    case Page::ToConfirm: return "Da confermare";
    case Page::SwlReports: return "Rapporti SWL";
    case Page::Inbox: return "Posta in arrivo";
    case Page::Gallery: return "Le mie cartoline";
    case Page::Downloads: return "Scarica immagini";
    case Page::LogPage: return "Il mio log";
    // Leaves the switch for the final return, which also catches values outside the enum.
    case Page::SettingsPage: break;
  }
  return "Impostazioni";
}

StartPage start_page(const std::optional<std::string>& word) noexcept {
  if (!word) return {};
  static constexpr struct {
    std::string_view word;
    StartPage start;
  } words[] = {
      {"swl", {Page::SwlReports, false, false}},     {"log", {Page::LogPage, false, false}},
      {"coda", {Page::Downloads, false, false}},     {"inbox", {Page::Inbox, false, false}},
      {"invio", {Page::ToConfirm, true, false}},     {"galleria", {Page::Gallery, false, false}},
      {"impostazioni", {Page::SettingsPage, false, false}}, {"presentazione", {Page::Gallery, false, true}},
  };
  for (const auto& w : words) {
    // The match is exact and case-sensitive: "swl" opens the SWL reports, while "SWL" falls
    // through to the default start.
    if (w.word == *word) return w.start;
  }
  return {};
}

}  // namespace quiravel
