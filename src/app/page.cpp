/*
 * Maps pages to their Italian texts, and a start word to the first page with its two flags. The
 * texts are returned untranslated, as views of literals, so they stay valid for the whole run.
 */
#include "app/page.hpp"

namespace quiravel {

std::string_view page_label(Page page) noexcept {
  switch (page) {
    case Page::ToConfirm: return "Da confermare";
    case Page::SwlReports: return "Rapporti SWL";
    case Page::Inbox: return "Posta in arrivo";
    case Page::Gallery: return "Le mie cartoline";
    case Page::Downloads: return "Scarica immagini";
    case Page::LogPage: return "Il mio log";
    // Leaves the switch for the final return, which also answers a value outside the enum.
    case Page::SettingsPage: break;
  }
  return "Impostazioni";
}

std::string_view page_subtitle(Page page) noexcept {
  switch (page) {
    case Page::ToConfirm: return "eQSL che aspettano la tua conferma";
    case Page::SwlReports: return "Rapporti d'ascolto: qualcuno ha sentito il tuo segnale e ti chiede la conferma";
    case Page::Inbox: return "Tutte le eQSL che hai ricevuto";
    case Page::Gallery: return "Le immagini scaricate. Clic su una cartolina per guardarla in grande";
    case Page::Downloads: return "Le immagini delle cartoline, una alla volta e nei tempi di eQSL";
    case Page::LogPage: return "I tuoi QSO: chi ha risposto con una eQSL e chi ancora no";
    case Page::SettingsPage: break;
  }
  return "Account, tempi e cartella delle cartoline";
}

StartPage start_page(const std::optional<std::string>& word) noexcept {
  if (!word) return {};
  // The two flags follow StartPage's field order, first the confirm dialog, then the slideshow;
  // swapping those fields would exchange "invio" and "presentazione" without a compile error.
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
    // Case counts: "Log" matches nothing and falls through to the default page, with no dialog or
    // slideshow.
    if (w.word == *word) return w.start;
  }
  return {};
}

}  // namespace quiravel
