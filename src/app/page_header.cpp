/*
 * Works out what the refresh block shows from the shared state and draws it into the page header.
 * `refresh_block` makes the decisions without drawing, `draw_refresh_block` places the result from
 * the right edge leftwards, and a click leaves a request in `inbox_request`. That request makes
 * `request_busy` true, so the next `refresh_block` disables the button.
 */
#include "app/page_header.hpp"

#include "i18n/tr.hpp"
#include "pages/cards/card_labels.hpp"
#include "widgets/format.hpp"
#include "widgets/palette.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {

bool has_credentials(const CoreState& state) noexcept {
  // Outside the demo, an `active` at or past the end of the account list counts as no account.
  return state.demo_mode || (state.settings.active < state.settings.accounts.size() && state.password.has_value());
}

std::int64_t secs_until(const std::optional<Instant>& until, Instant now) noexcept {
  if (!until || *until <= now) return 0;
  std::int64_t s = until->secs - now.secs;  // positive: `until` lies ahead
  // Borrows a second when the nanoseconds fall short: from 7.9 s to 10.2 s gives 3, then 2. Less
  // than one second left gives 0, which no longer blocks the button.
  if (until->nanos < now.nanos) --s;
  return s;
}

std::int64_t wait_secs(const CoreState& state, Instant now) noexcept { return secs_until(state.retry_after, now); }

bool request_busy(const CoreState& state) noexcept {
  return state.job_label.has_value() || state.inbox_request != InboxRequest::None;
}

RefreshBlock refresh_block(const CoreState& state, Instant now, bool wide) {
  RefreshBlock b;
  const bool credentials = has_credentials(state);
  const std::int64_t wait = wait_secs(state, now);
  b.enabled = credentials && !state.login_failed && !request_busy(state) && wait == 0;
  if (b.enabled) {
    b.hover = tr("Chiede a eQSL le cartoline arrivate e quali sono da confermare");
  } else if (!credentials || state.login_failed) {
    // The reasons are tested in order of precedence; the last branch is reached only when a
    // request is busy.
    b.hover = tr("Prima inserisci account e password in Impostazioni");
  } else if (wait > 0) {
    b.hover = trf("Elenco appena aggiornato: di nuovo tra {}", format_duration(wait));
  } else {
    b.hover = tr("Aspetta la fine della richiesta in corso");
  }
  if (wide) {
    // A running job hides a failed login or the last sync time.
    if (state.job_label) {
      b.status = *state.job_label + "…";
    } else if (state.login_failed) {
      b.status = tr("Accesso non riuscito");
    } else if (!state.account_data->last_sync) {
      b.status = tr("Mai aggiornato");
    } else {
      b.status = trf("Aggiornato {}", relative_time_text(*state.account_data->last_sync, now));
    }
  }
  b.spinner = state.job_label.has_value();
  return b;
}

void draw_refresh_block(RightToLeftRow& row, CoreState& state, Instant now, bool wide) {
  const RefreshBlock b = refresh_block(state, now, wide);
  const std::string_view text = tr("Controlla nuove eQSL");
  row.place(primary_button_size(text));
  const Response r = primary_button(b.enabled, text);
  hover_text_shown(r, b.hover);
  if (r.clicked && b.enabled) state.inbox_request = InboxRequest::Incremental;
  if (b.status) {
    row.place(text_size(*b.status, muted_look));
    label(*b.status, muted_look);
  }
  if (b.spinner) {
    row.place({15.0f, 15.0f});
    spinner(15.0f, palette::accent);
  }
}

void draw_page_header(Page page, CoreState& state, Instant now) {
  page_header(page_label(page), page_subtitle(page),
              [&](RightToLeftRow& row, bool wide) { draw_refresh_block(row, state, now, wide); });
}

}  // namespace quiravel
