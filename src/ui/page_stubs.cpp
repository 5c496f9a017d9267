/*
 * Draws the log, downloads and gallery pages as a header alone: each function hands its Page
 * value, the state behind the caller's lock and the frame's time to draw_page_header and touches
 * nothing else.
 */
#include "ui/page_stubs.hpp"

#include "core/state_files.hpp"
#include "demo/demo.hpp"
#include "i18n/domain_texts.hpp"
#include "i18n/tr.hpp"
#include "widgets/format.hpp"
#include "widgets/layout.hpp"
#include "widgets/palette.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {

void draw_log_page(App& /*app*/, Locked& state, Instant now, const std::vector<LogAnswer>& /*answers*/) {
  draw_page_header(Page::LogPage, *state, now);
}

void draw_images_page(App& /*app*/, Locked& state, Instant now) { draw_page_header(Page::Downloads, *state, now); }

void draw_gallery_page(App& /*app*/, Locked& state, Instant now) { draw_page_header(Page::Gallery, *state, now); }

}  // namespace quiravel
