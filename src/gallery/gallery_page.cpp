/*
 * Draws the header, then the gallery body on the App's own fields, and changes page only once the
 * body has returned.
 */
#include "gallery/gallery_page.hpp"

#include "app/page_header.hpp"
#include "app/table_rows.hpp"
#include "gallery/gallery_body.hpp"

namespace quiravel {

GalleryFields gallery_fields(App& app) {
  return GalleryFields{app.viewer, app.thumbnails, app.thumbnail_loader, app.slideshow_interval};
}

void draw_gallery_page(App& app, Locked& state, Instant now) {
  draw_page_header(Page::Gallery, *state, now);
  // Made afresh each frame from the same text that the kept list is checked against.
  const std::vector<std::string> words = search_words(app.search);
  const GalleryPageAction action =
      draw_gallery_body(gallery_fields(app), {app.search, app.gallery_mode, app.gallery_lists}, *state, words);
  if (action == GalleryPageAction::GoToDownloads) app.go_to_page(Page::Downloads);
}

}  // namespace quiravel
