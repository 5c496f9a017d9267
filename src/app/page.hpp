#pragma once
// The seven pages of the window and the words of --pagina that choose the first one.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quiravel {

enum class Page : std::uint8_t {
  ToConfirm = 0,     // "Da confermare"
  SwlReports = 1,    // "Rapporti SWL"
  Inbox = 2,         // "Posta in arrivo"
  Gallery = 3,       // "Le mie cartoline"
  Downloads = 4,     // "Scarica immagini"
  LogPage = 5,       // "Il mio log"
  SettingsPage = 6,  // "Impostazioni"
};

inline constexpr std::array<Page, 7> all_pages{Page::ToConfirm, Page::SwlReports, Page::Inbox,  Page::Gallery,
                                               Page::Downloads, Page::LogPage,    Page::SettingsPage};

// The page's Italian name, as its navigation row and its header show it (through `tr`).
std::string_view page_label(Page page) noexcept;
// The Italian line under the page's title in its header.
std::string_view page_subtitle(Page page) noexcept;

// What a --pagina word asks for at start.
struct StartPage {
  Page page = Page::ToConfirm;
  bool open_confirm_on_start = false;  // "invio": the confirm dialog opens for the ready cards
  bool start_slideshow = false;        // "presentazione": the slideshow opens in the first frame
  friend bool operator==(const StartPage&, const StartPage&) = default;
};

// Whole words, exact bytes: "swl", "log", "coda", "inbox", "invio", "galleria",
// "impostazioni", "presentazione"; anything else, or none, is "Da confermare".
StartPage start_page(const std::optional<std::string>& word) noexcept;

}  // namespace quiravel
