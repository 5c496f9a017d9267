#pragma once
// What the log page decides, without drawing: the group chips and their counts, the answer
// badge, whether the outbox can be read now, the send button, and a summary of the visible
// rows that is worked out once per rebuild of the rows (and once per change of the ticked
// rows), so a frame over a long log never walks the whole log.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/table_rows.hpp"
#include "core/state.hpp"
#include "model/keys.hpp"
#include "model/match.hpp"
#include "model/time.hpp"
#include "pages/cards/card_labels.hpp"

namespace quiravel {

// The chips of the log page, by value: 0 every entry, 1 without an answer, 2 answered,
// 3 never sent.
inline constexpr std::size_t log_group_count = 4;
using LogGroupCounts = std::array<std::uint64_t, log_group_count>;
inline constexpr std::uint64_t log_group_never_sent = 3;
inline constexpr std::array<std::string_view, log_group_count> log_group_labels{"Tutti", "Senza risposta", "Confermati",
                                                                                 "Mai inviati"};
// Over the whole log, whatever the search.
LogGroupCounts log_group_counts(const std::vector<LogAnswer>& answers) noexcept;

// The "Situazione" badge of a contact: "Confermato", "Mai inviato", or how many days the
// contact has waited for an answer, counted from its time to `now`.
CardLabel log_answer_label(const Qso& qso, LogAnswer answer, Instant now);

// A button's state and its hover text (translated; empty for none).
struct ButtonState {
  bool enabled = false;
  std::string hover;
  friend bool operator==(const ButtonState&, const ButtonState&) = default;
};

// "Importa file ADIF…": usable while no import runs and the log has an archive to go to (an
// account is active) or the sample data are open. Without an account the contacts would be
// shown and then lost at the first account saved, so the button waits for one and says why.
ButtonState import_button_state(const CoreState& state, bool importing);
// Whether an import has to wait for an account: none is active and the sample data are closed.
bool import_needs_account(const CoreState& state) noexcept;

// Why an import waits for an account (Italian; translated where shown).
inline constexpr std::string_view import_needs_account_text =
    "Prima inserisci un account in Impostazioni: il log si salva con i dati dell'account";

// "Leggi outbox da eQSL": usable when the account is ready, no login failed, no wait after
// the last read is left, no read is asked for and no job runs.
ButtonState outbox_button_state(const CoreState& state, Instant now);

// Whether the visible log row `index` goes into the send list: never sent, and either every
// such row goes (`all`) or its key is ticked.
bool is_log_row_sendable(std::size_t index, const std::vector<LogAnswer>& answers, bool all, const KeySet& chosen,
                         const LogList& log);

// The visible rows, in display order, that `is_log_row_sendable` keeps.
std::vector<std::size_t> log_send_rows(const std::vector<std::size_t>& rows, const std::vector<LogAnswer>& answers,
                                       bool all, const KeySet& chosen, const LogList& log);

// What the visible rows and the ticked rows give the page each frame.
struct LogRowsSummary {
  std::string rows_key;                 // the rows the summary was made for
  LogGroupCounts chip_counts{};         // over the whole log
  std::uint64_t never_sent = 0;         // visible rows never sent
  std::vector<std::string> keys;        // match keys of the visible rows, in row order
  bool keys_made = false;               // made at the first tick after a rebuild
  std::size_t chosen_counted = SIZE_MAX;  // the number of ticked rows the two below were counted at
  bool all_chosen = false;              // every visible row is ticked
  std::uint64_t chosen_never_sent = 0;  // ticked visible rows never sent
};

// Brings `summary` up to date. The rows are walked when `rows_key` moved; the ticked rows
// again only when their number changed. That is enough: every change of the ticked rows on
// the page changes their number (a tick adds one key, an untick takes one, the header box
// fills or empties them, a send empties them), and the rows are rebuilt, and the ticked rows
// pruned to them, whenever anything else moves.
void refresh_log_summary(LogRowsSummary& summary, const std::string& rows_key, const std::vector<std::size_t>& rows,
                         const KeySet& chosen, const LogList& log, const std::vector<LogAnswer>& answers);

// The send button: drawn on the chip "Mai inviati" with nothing ticked (every visible
// never-sent row goes: `all`) or whenever rows are ticked (the ticked never-sent rows go).
struct SendButton {
  bool shown = false;
  bool all = false;
  std::uint64_t count = 0;
  bool enabled = false;  // rows to send, the outbox was read once, and an account is ready
  friend bool operator==(const SendButton&, const SendButton&) = default;
};
SendButton send_button_state(std::uint64_t chip, bool nothing_chosen, const LogRowsSummary& summary,
                             const CoreState& state) noexcept;

}  // namespace quiravel
