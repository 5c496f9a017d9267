#pragma once
// How well each card agrees with the user's station log: for a card of a two-way contact,
// whether the log holds the same contact; for a listener's report, whether the user was on
// the air at that time; for each log entry, whether a confirmed card answers it.
//
// The three result lists are parallel to what they describe (the n-th LogMatch and SwlMatch
// belong to the n-th card, the n-th LogAnswer to the n-th log entry). They are rebuilt after
// every change of the account's data, so a reader may briefly hold lists built for other data:
// read them through `log_match_at` and `swl_match_at`, and check `index` against the log.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/log_index.hpp"
#include "model/records.hpp"

namespace quiravel {

enum class LogMatchKind : std::uint8_t {
  Exact = 0,           // same call, band and mode, at most 60 minutes apart
  TimeDiffers = 1,     // same call, band and mode, 61 to 2160 minutes apart
  BandModeDiffer = 2,  // same call at most 60 minutes apart, another band or mode
  NotInLog = 3,        // none of these
};

// The comparison of one card with the log. Only the fields of the kind carry meaning.
struct LogMatch {
  LogMatchKind kind = LogMatchKind::NotInLog;
  bool band_differs = false;  // BandModeDiffer: the entry's band differs from the card's
  bool mode_differs = false;  // BandModeDiffer: the modes do not match
  std::size_t index = 0;      // all but NotInLog: position of the chosen entry in the log
  std::int64_t minutes = 0;   // all but NotInLog: log time minus card time, truncated toward zero

  friend bool operator==(const LogMatch&, const LogMatch&) = default;
};

enum class SwlMatchKind : std::int64_t {
  NotSwl = -1,        // not a listener's report: nothing was checked
  OnAir = 0,          // a log entry within 3600 s on the same band with a matching mode
  OtherBandMode = 1,  // a log entry within 3600 s on another band or mode
  NotOnAir = 2,       // no log entry within 3600 s
};

// The air-time check of one card. `index` and `minutes` mean something for OnAir and
// OtherBandMode only.
struct SwlMatch {
  SwlMatchKind kind = SwlMatchKind::NotSwl;
  std::size_t index = 0;
  std::int64_t minutes = 0;

  friend bool operator==(const SwlMatch&, const SwlMatch&) = default;
};

// Whether the service has answered a log entry.
enum class LogAnswer : std::uint8_t {
  Answered = 0,   // an exactly matching card is Confirmed, or waits while the entry is in the outbox
  NoAnswer = 1,   // in the outbox, no card answers it
  NeverSent = 2,  // not in the outbox, no card answers it
};

// A log entry within this many seconds of a listener's report shows the user on the air.
inline constexpr std::int64_t swl_window_secs = 3600;

// One LogMatch per card, in card order. A rebuild that also checks the listeners' reports
// builds one LogIndex of the log and hands it to both, with the log it was built from.
std::vector<LogMatch> match_cards_to_log(const AccountData& data);
std::vector<LogMatch> match_cards_to_log(const CardList& cards, const LogList& log, const LogIndex& index);
// The same into `out`, in the memory it holds already.
void match_cards_to_log(const CardList& cards, const LogList& log, const LogIndex& index, std::vector<LogMatch>& out);

// The LogMatch of one card given the log positions whose call equals the card's (in any
// order; the earlier position wins a tie). Positions outside the log are passed over.
LogMatch match_card_to_log(const Card& card, const LogList& log,
                           std::span<const std::size_t> positions);

// One SwlMatch per card, in card order: NotSwl for cards that are no listener's report.
std::vector<SwlMatch> match_swl_reports(const AccountData& data);
std::vector<SwlMatch> match_swl_reports(const CardList& cards, const LogList& log, const LogIndex& index);
// The same into `out` (in the memory it holds already) when the reports are known: `reports`
// holds the positions of the cards that are listeners' reports (is_swl_report), and only those
// cards are read.
void match_swl_reports(const CardList& cards, const LogList& log, const LogIndex& index,
                       std::span<const std::size_t> reports, std::vector<SwlMatch>& out);

// Whether the card is a short-wave listener's report rather than a two-way contact: its flag,
// or a call that holds "SWL" or "-", or whose longest "/"-separated piece ends in a digit or
// holds no digit at all (an empty call included).
bool is_swl_report(const Card& card) noexcept;

// The longest piece of a call split at every "/" (empty pieces count; the later piece wins a
// tie). Refers to the bytes of `call`.
std::string_view longest_call_part(std::string_view call) noexcept;

// One LogAnswer per log entry, in log order, from the cards and their LogMatch list (walked
// as far as the shorter of the two goes).
std::vector<LogAnswer> log_answers(const AccountData& data, const std::vector<LogMatch>& matches);
std::vector<LogAnswer> log_answers(const CardList& cards, const LogList& log, const std::vector<LogMatch>& matches);
// The same in two steps, for a caller that knows the cards' states without reading the cards:
// the answers of the log alone (NoAnswer for an entry in the outbox, else NeverSent), then
// the answer that one card with its LogMatch and state gives.
std::vector<LogAnswer> outbox_answers(const LogList& log);
void add_card_answer(std::vector<LogAnswer>& answers, const LogMatch& match, Status card) noexcept;

// The three lists at once, for cards and a log that `index` was built from.
struct CardComparisons {
  std::vector<LogMatch> log_matches;  // one per card
  std::vector<SwlMatch> swl_matches;  // one per card
  std::vector<LogAnswer> answers;     // one per log entry

  friend bool operator==(const CardComparisons&, const CardComparisons&) = default;
};
CardComparisons compare_cards_with_log(const CardList& cards, const LogList& log, const LogIndex& index);

// Readers that tolerate a list built for other data: a missing entry reads as NotInLog, or as
// NotSwl, as though nothing had been found.
LogMatch log_match_at(const std::vector<LogMatch>& matches, std::size_t card) noexcept;
SwlMatch swl_match_at(const std::vector<SwlMatch>& matches, std::size_t card) noexcept;

// Minutes between two contact times (a - b): whole seconds truncated toward zero, then
// divided by 60, again truncated toward zero.
std::int64_t minutes_between(DateTime a, DateTime b) noexcept;

}  // namespace quiravel
