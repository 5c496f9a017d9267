/*
 * Turns model values into the short translated texts, badge colours and font sizes that the card
 * pages draw. Each label function settles on one case, builds its text with tr or trf and passes
 * it to one of four colour helpers, which pair a text colour with its fill. Nothing is kept
 * between calls and no clock is read, since the caller passes the current time in. Only call_label
 * draws.
 */
#include "pages/cards/card_labels.hpp"

#include <cstdint>
#include <cstdlib>

#include "i18n/tr.hpp"
#include "widgets/palette.hpp"
#include "widgets/text.hpp"

namespace quiravel {
namespace {

CardLabel green(std::string text) { return {std::move(text), palette::green, palette::green_fill}; }
CardLabel orange(std::string text) { return {std::move(text), palette::orange, palette::orange_fill}; }
CardLabel grey(std::string text) { return {std::move(text), palette::muted, palette::widget_fill}; }
CardLabel blue(std::string text) { return {std::move(text), palette::accent, palette::selection}; }

// Expects a value of zero or more, which the minute remainder of an absolute difference satisfies.
std::string two_digits(std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

std::string_view card_status_italian(const Card& card) noexcept {
  if (card.confirm == Status::Confirmed) return "Confermata";
  if (card.confirm == Status::Gone) return "Tolta dal sito";
  if (card.sent_at) return "Conferma inviata";
  if (card.ignored) return "Ignorata";
  if (card.confirm == Status::Unconfirmed) return "Da confermare";
  return "Da verificare";
}

CardLabel card_status_label(const Card& card) {
  // The text comes from one chain of tests and the colour from a second that repeats them in the
  // same order. A state added or moved in one chain must change in the other too, or a text gets
  // the colour of another state.
  const std::string text(tr(card_status_italian(card)));
  if (card.confirm == Status::Confirmed) return green(text);
  if (card.confirm == Status::Gone) return grey(text);
  if (card.sent_at) return blue(text);
  if (card.ignored) return grey(text);
  if (card.confirm == Status::Unconfirmed) return orange(text);
  return grey(text);
}

CardLabel log_match_label(const LogMatch& match) {
  const std::int64_t m = std::llabs(match.minutes);
  switch (match.kind) {
    case LogMatchKind::Exact:
      return green(m == 0 ? std::string(tr("Nel tuo log")) : trf("Nel tuo log, {} min", m));
    // The sign is dropped, so earlier and later read alike: -65 minutes gives m = 65, shown as 1 h
    // 05.
    case LogMatchKind::TimeDiffers: return orange(trf("Orario diverso, {} h {}", m / 60, two_digits(m % 60)));
    case LogMatchKind::BandModeDiffer:
      if (!match.band_differs) return orange(std::string(tr("Modo diverso")));
      return orange(std::string(tr(match.mode_differs ? "Banda e modo diversi" : "Banda diversa")));
    case LogMatchKind::NotInLog: break;
  }
  return grey(std::string(tr("Non è nel tuo log")));
}

CardLabel swl_match_label(const SwlMatch& match, const AccountData& data) {
  const bool named = match.index < data.log.size();
  if (named && match.kind == SwlMatchKind::OnAir) {
    const std::string& call = data.log[match.index].qso.call;
    const std::int64_t m = std::llabs(match.minutes);
    return green(m == 0 ? trf("In aria con {}", call) : trf("In aria con {}, {} min", call, m));
  }
  if (named && match.kind == SwlMatchKind::OtherBandMode) {
    return orange(trf("Altra banda o modo ({})", data.log[match.index].qso.band));
  }
  return grey(std::string(tr("Non eri in aria")));
}

std::int64_t elapsed_secs(Instant time, Instant now) noexcept {
  // The nanoseconds only move a count across zero toward it, and far-off times saturate
  // instead of overflowing.
  std::int64_t s = 0;
  if (__builtin_sub_overflow(now.secs, time.secs, &s)) s = now.secs > time.secs ? INT64_MAX : INT64_MIN;
  // From 10.2 s to 12.1 s the whole seconds differ by 2 but only 1.9 have passed, so the result is
  // 1. The other way round, -2 becomes -1.
  if (s > 0 && now.nanos < time.nanos) --s;
  if (s < 0 && now.nanos > time.nanos) ++s;
  return s;
}

std::string relative_time_text(Instant time, Instant now) {
  const std::int64_t s = elapsed_secs(time, now);
  const std::int64_t mins = s / 60;
  if (s < 60) return std::string(tr("adesso"));
  if (s < 3600) return trf("{} min fa", mins);
  if (s < 7200) return std::string(tr("1 ora fa"));
  // The divisions round down: 7200 s is 120 minutes and reads as 2 hours, 86399 s still reads as
  // 23 hours, and 172800 s is the first value to read as 2 days.
  if (s < 86400) return trf("{} ore fa", mins / 60);
  if (s < 172800) return std::string(tr("1 giorno fa"));
  return trf("{} giorni fa", mins / 1440);
}

float call_label_size(std::string_view call) noexcept {
  if (call.size() < 9) return 16.0f;
  if (call.size() <= 10) return 13.5f;
  return 11.5f;
}

void call_label(std::string_view call) { label(call, {FontFamily::Num, call_label_size(call), palette::text}); }

}  // namespace quiravel
