/*
 * Works out what the log page shows and allows, from the state, the answers and the ticked keys,
 * without drawing. The answers run parallel to the log, and visible rows are indexes into both.
 * refresh_log_summary must run before send_button_state, which takes its counts from the summary
 * instead of walking the rows. log_send_rows then picks the actual rows once the button is
 * clicked.
 */
#include "pages/log/log_rules.hpp"

#include "app/page_header.hpp"
#include "core/accounts.hpp"
#include "i18n/tr.hpp"
#include "widgets/format.hpp"
#include "widgets/palette.hpp"

namespace quiravel {

LogGroupCounts log_group_counts(const std::vector<LogAnswer>& answers) noexcept {
  // Slot 0 is the total and the loop fills the rest: two unanswered, one answered and two never
  // sent give {5, 2, 1, 2}.
  LogGroupCounts counts{answers.size(), 0, 0, 0};
  for (const LogAnswer a : answers) {
    switch (a) {
      case LogAnswer::NoAnswer: ++counts[1]; break;
      case LogAnswer::Answered: ++counts[2]; break;
      case LogAnswer::NeverSent: ++counts[3]; break;
    }
  }
  return counts;
}

CardLabel log_answer_label(const Qso& qso, LogAnswer answer, Instant now) {
  switch (answer) {
    case LogAnswer::Answered: return {std::string(tr("Confermato")), palette::green, palette::green_fill};
    case LogAnswer::NeverSent: return {std::string(tr("Mai inviato")), palette::muted, palette::widget_fill};
    case LogAnswer::NoAnswer: break;
  }
  const std::int64_t s = elapsed_secs(as_instant(qso.when), now);
  std::string text;
  // Days are spans of 86400 seconds, not calendar days: a contact made at 23:00 still reads as
  // today at 01:00. 200000 seconds divide down to 2 days; the singular has its own branch.
  if (s < 86400) {
    text = tr("Senza risposta da oggi");
  } else if (s < 172800) {
    text = trf("Senza risposta da {}", "1 " + std::string(tr("giorno")));
  } else {
    text = trf("Senza risposta da {}", std::to_string(s / 86400) + " " + std::string(tr("giorni")));
  }
  return {std::move(text), palette::orange, palette::orange_fill};
}

bool import_needs_account(const CoreState& state) noexcept {
  return !state.demo_mode && active_account(state.settings) == nullptr;
}

ButtonState import_button_state(const CoreState& state, bool importing) {
  ButtonState b;
  // A running import is named first, even when the account is missing too.
  if (importing) {
    b.hover = tr("Aspetta la fine dell'importazione in corso");
  } else if (import_needs_account(state)) {
    b.hover = tr(import_needs_account_text);
  } else {
    b.enabled = true;
  }
  return b;
}

ButtonState outbox_button_state(const CoreState& state, Instant now) {
  const std::int64_t wait = secs_until(state.outbox_retry_after, now);
  const bool ready = has_credentials(state) && !state.login_failed;
  ButtonState b;
  b.enabled = ready && wait == 0 && !state.outbox_requested && !state.job_label;
  if (b.enabled) {
    // The order of these tests picks the reason shown: missing credentials or a failed login come
    // before the wait.
    b.hover = tr("I QSO che hai già inviato a eQSL");
  } else if (!ready) {
    // Here the account is ready and no wait is left, so a pending request or a running job is what
    // disables the button.
    b.hover = tr("Prima inserisci account e password in Impostazioni");
  } else if (wait == 0) {
    b.hover = tr("Aspetta la fine della richiesta in corso");
  } else {
    b.hover = trf("Di nuovo tra {}", format_duration(wait));
  }
  return b;
}

bool is_log_row_sendable(std::size_t index, const std::vector<LogAnswer>& answers, bool all, const KeySet& chosen,
                         const LogList& log) {
  if (index >= answers.size() || index >= log.size() || answers[index] != LogAnswer::NeverSent) return false;
  // The key is built only for a never-sent row when `all` is off. Entries that share a match key
  // are ticked together.
  return all || chosen.contains(qso_match_key(log[index].qso));
}

std::vector<std::size_t> log_send_rows(const std::vector<std::size_t>& rows, const std::vector<LogAnswer>& answers,
                                       bool all, const KeySet& chosen, const LogList& log) {
  std::vector<std::size_t> out;
  for (const std::size_t i : rows) {
    if (is_log_row_sendable(i, answers, all, chosen, log)) out.push_back(i);
  }
  return out;
}

void refresh_log_summary(LogRowsSummary& summary, const std::string& rows_key, const std::vector<std::size_t>& rows,
                         const KeySet& chosen, const LogList& log, const std::vector<LogAnswer>& answers) {
  const auto never_sent = [&](std::size_t i) { return i < answers.size() && answers[i] == LogAnswer::NeverSent; };
  if (summary.rows_key != rows_key) {
    // The reset also puts chosen_counted back to SIZE_MAX and drops the keys, so the ticks are
    // counted afresh below even if their number is the same.
    summary = LogRowsSummary{};
    summary.rows_key = rows_key;
    summary.chip_counts = log_group_counts(answers);
    for (const std::size_t i : rows) summary.never_sent += never_sent(i) ? 1U : 0U;
  }
  if (summary.chosen_counted == chosen.size()) return;
  summary.chosen_counted = chosen.size();
  summary.all_chosen = false;
  summary.chosen_never_sent = 0;
  // With no ticks the zeroed values already hold, and the keys need not be built.
  if (chosen.empty() || rows.empty()) return;
  if (!summary.keys_made) {
    summary.keys.reserve(rows.size());
    // An index past the log gets an empty key, so that keys[r] still belongs to rows[r].
    for (const std::size_t i : rows) summary.keys.push_back(i < log.size() ? qso_match_key(log[i].qso) : std::string());
    summary.keys_made = true;
  }
  bool all = true;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    // With three visible rows, two of them ticked and one of those never sent, chosen_never_sent
    // ends at 1 and all_chosen at false.
    if (chosen.contains(summary.keys[r])) {
      summary.chosen_never_sent += never_sent(rows[r]) ? 1U : 0U;
    } else {
      all = false;
    }
  }
  summary.all_chosen = all;
}

SendButton send_button_state(std::uint64_t chip, bool nothing_chosen, const LogRowsSummary& summary,
                             const CoreState& state) noexcept {
  SendButton b;
  if (nothing_chosen) {
    // Without ticks, any other chip returns the default button, which is hidden.
    if (chip != log_group_never_sent) return b;
    b.all = true;
    b.count = summary.never_sent;
  } else {
    b.count = summary.chosen_never_sent;
  }
  b.shown = true;
  // A count of 0 leaves the button visible but disabled.
  b.enabled = b.count > 0 && state.account_data->last_outbox.has_value() && has_credentials(state);
  return b;
}

}  // namespace quiravel
