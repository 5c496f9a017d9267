// "Scarica immagini": the page header, then the download page's sections over the App's
// option-list cache, country search and queued cards.
#include "app/page_header.hpp"
#include "pages/downloads/download_page.hpp"
#include "pages/downloads/download_page_body.hpp"

namespace quiravel {

void draw_images_page(App& app, Locked& state, Instant now) {
  draw_page_header(Page::Downloads, *state, now);
  const DownloadPageView view{app.filter_options, app.country_search, app.page_cache.queued_cards,
                              [&app] { app.go_to_page(Page::SettingsPage); }};
  draw_download_page_body(view, state, now);
}

}  // namespace quiravel
