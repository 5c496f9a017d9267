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

void show_card_detail_panel(App& /*app*/, Locked& state, std::size_t card, const std::vector<LogMatch>& /*log_matches*/,
                            const std::vector<SwlMatch>& /*swl_matches*/, Instant /*now*/) {
  const auto& cards = state->account_data->cards;
  if (card >= cards.size()) return;
  const Qso& q = cards[card].qso;
  label(q.call, {FontFamily::Num, 28.0f, palette::text});
  label(format_qso_when(q), {FontFamily::Num, 14.0f, palette::muted});
}

}  // namespace quiravel
