#include "ui/page_stubs.hpp"

#include "widgets/format.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {

void draw_page_header(Page page) { quiravel::page_header(page_label(page), page_subtitle(page), {}); }

void draw_card_list_page(CardPage page, App& /*app*/, Locked& /*state*/, Instant /*now*/,
                         const std::array<std::string_view, card_group_count>& /*chip_labels*/,
                         const GroupCounts& /*counts*/, TableIndex /*table*/,
                         const std::vector<LogMatch>& /*log_matches*/, const std::vector<SwlMatch>& /*swl_matches*/) {
  draw_page_header(static_cast<Page>(page));
}

void show_card_detail_panel(App& /*app*/, Locked& state, std::size_t card, const std::vector<LogMatch>& /*log_matches*/,
                            const std::vector<SwlMatch>& /*swl_matches*/, Instant /*now*/) {
  const auto& cards = state->account_data->cards;
  if (card >= cards.size()) return;
  const Qso& q = cards[card].qso;
  label(q.call, {FontFamily::Num, 28.0f, palette::text});
  label(format_qso_when(q), {FontFamily::Num, 14.0f, palette::muted});
}

void draw_log_page(App& /*app*/, Locked& /*state*/, Instant /*now*/, const std::vector<LogAnswer>& /*answers*/) {
  draw_page_header(Page::LogPage);
}

void draw_gallery_page(App& /*app*/, Locked& /*state*/, Instant /*now*/) { draw_page_header(Page::Gallery); }

}  // namespace quiravel
