/*
 * Turns a card, its matches and its image state into the texts, colours and sizes the detail panel
 * draws. The functions keep no state and do not call one another's results into play: the panel
 * asks for each when it reaches that part. Most of the care lies in the order of the tests, where
 * an early case such as an empty log or a sample image must be caught before a later one would
 * give a misleading text.
 */
#include "pages/cards/card_detail_rules.hpp"

#include <cmath>
#include <cstdlib>

#include "demo/demo.hpp"
#include "i18n/tr.hpp"
#include "model/groups.hpp"
#include "model/keys.hpp"
#include "widgets/format.hpp"
#include "widgets/palette.hpp"

namespace quiravel {
namespace {

// Pads to two places: 5 becomes "05", 42 stays "42". Meant for values from 0 up, as a minus sign
// would end up behind the zero.
std::string two_digits(std::int64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

CardLabel colored(std::string text, ImU32 colour, ImU32 fill) { return CardLabel{std::move(text), colour, fill}; }

}  // namespace

// Tests from the general to the particular: first whether the card still awaits a decision, then
// whether it is a listener's report, then whether there is a log, and last the kind of match.
// Green means the log agrees, orange that it agrees in part, grey that nothing was found, and blue
// that there is no log to ask.
std::optional<CardLabel> card_verdict(const Card& card, bool swl, const LogMatch& log_match, const SwlMatch& swl_match,
                                    bool log_empty) {
  if (!is_to_confirm(card)) return std::nullopt;
  const auto blue = [](std::string_view it) { return colored(std::string(tr(it)), palette::accent, palette::selection); };
  const auto green = [](std::string_view it) { return colored(std::string(tr(it)), palette::green, palette::green_fill); };
  // Unlike its neighbours, this one takes finished text, because one of its messages is filled
  // with numbers by trf before it gets here.
  const auto orange = [](std::string t) { return colored(std::move(t), palette::orange, palette::orange_fill); };
  const auto grey = [](std::string_view it) { return colored(std::string(tr(it)), palette::text, palette::widget_fill); };
  if (swl) {
    // Must come before the switch: with no log, the default case would tell the user that the
    // report is probably wrong.
    if (log_empty) {
      return blue("Importa il tuo log dalla pagina Il mio log: così vedi se a quell'ora eri davvero in aria.");
    }
    switch (swl_match.kind) {
      case SwlMatchKind::OnAir:
        return green("Eri in aria su quella banda con quel modo: il rapporto è credibile. Puoi confermarlo, oppure "
                     "ignorarlo se non confermi gli SWL.");
      case SwlMatchKind::OtherBandMode:
        return orange(std::string(tr("A quell'ora eri in aria, ma su un'altra banda o con un altro modo. Controlla "
                                     "prima di confermare.")));
      default:
        return grey("Nel tuo log non risulti in aria a quell'ora: probabilmente il rapporto è sbagliato. Ignoralo o "
                    "rifiutalo sul sito.");
    }
  }
  if (log_empty) {
    return blue("Importa il tuo log dalla pagina Il mio log: così vedi subito se il collegamento è giusto.");
  }
  switch (log_match.kind) {
    case LogMatchKind::Exact: return green("Coincide con il tuo log: puoi confermarla.");
    case LogMatchKind::TimeDiffers: {
      // The sign, which tells which side is later, is dropped, since the text gives only the size
      // of the gap. For -125 minutes it reads 2 h 05 min.
      const std::int64_t m = std::llabs(log_match.minutes);
      return orange(trf("L'orario differisce di {} h {} min ma eQSL accetta al massimo un'ora. Controlla il tuo log: "
                        "se il collegamento è vero, confermala con i dati della cartolina.",
                        m / 60, two_digits(m % 60)));
    }
    case LogMatchKind::BandModeDiffer:
      return orange(std::string(
          tr("Banda o modo non coincidono con il tuo log. Se il collegamento è vero confermala, altrimenti ignorala.")));
    default:
      return grey("Questo QSO non è nel tuo log. Se l'hai fatto davvero confermala, altrimenti ignorala o rifiutala "
                  "sul sito.");
  }
}

// Row 0 carries the column titles and is never marked as different; the grid relies on that place
// to style it.
std::array<CompareRow, 5> compare_rows(const Qso& card, const Qso& log, const LogMatch& match) {
  // The time is marked by the kind of match, not by comparing the two texts, so a gap of a few
  // minutes that the match accepts stays unmarked. The same holds for the date: 23:58 against
  // 00:03 shows two different days, but they are marked only when the kind is TimeDiffers. Modes
  // go through modes_match, so two different texts may still count as equal.
  const bool time_differs = match.kind == LogMatchKind::TimeDiffers;
  const std::string card_day = format_day(card.when);
  const std::string log_day = format_day(log.when);
  return {{
      {"", "eQSL", std::string(tr("Il tuo log")), false},
      {std::string(tr("Data")), card_day, log_day, time_differs && card_day != log_day},
      {std::string(tr("Ora UTC")), format_hour_minute(card.when), format_hour_minute(log.when), time_differs},
      {std::string(tr("Banda")), card.band, log.band, card.band != log.band},
      {std::string(tr("Modo")), std::string(effective_mode(card)), std::string(effective_mode(log)),
       !modes_match(card, log)},
  }};
}

ImageCaption image_caption(const std::optional<std::string>& image, std::optional<DetailImageState> file_state,
                           bool fetching, bool queued, bool images_refused) {
  // Tested before the file states, because the marker also fills `image` and would otherwise be
  // reported as loading for ever.
  if (image && *image == sample_image_marker) return ImageCaption::Sample;
  if (image) {
    // A missing state counts as Loading. Once a card has an image, `fetching` and `queued` no
    // longer affect the caption.
    switch (file_state.value_or(DetailImageState::Loading)) {
      case DetailImageState::Loaded: return ImageCaption::Original;
      case DetailImageState::Failed: return ImageCaption::Broken;
      default: return ImageCaption::Loading;
    }
  }
  // A download under way wins over a place in the queue, and a refusal is mentioned only for a
  // queued card.
  if (fetching) return ImageCaption::Fetching;
  if (queued) return images_refused ? ImageCaption::QueuedRefused : ImageCaption::Queued;
  return ImageCaption::PreviewOnly;
}

std::string swl_heard_sentence(const Qso& report) {
  // Built apart so that a report without a signal value leaves no dangling comma; "599" adds ",
  // rapporto 599".
  const std::string suffix = report.rst_sent.empty() ? std::string() : trf(", rapporto {}", report.rst_sent);
  return trf("{} ha ascoltato il tuo segnale il {} alle {} UTC, {} {}{}.", report.call, format_day(report.when),
             format_hour_minute(report.when), report.band, effective_mode(report), suffix);
}

std::string swl_log_sentence(const Qso& entry) {
  return trf("Nel tuo log: QSO con {} alle {} UTC, {} {}.", entry.call, format_hour_minute(entry.when), entry.band,
             effective_mode(entry));
}

ImVec2 detail_image_size(float panel_width, std::uint32_t width, std::uint32_t height) noexcept {
  // Guards the divisions below against a zero side.
  if (width == 0 || height == 0) return {0.0f, 0.0f};
  const float w = static_cast<float>(width);
  const float h = static_cast<float>(height);
  // The smaller of the two scales fits both limits and keeps the proportions. In a panel 400 wide,
  // 1600 x 1000 takes 0.25 and becomes 400 x 250, while 600 x 1200 is held by its height and
  // becomes 150 x 300. Small images are enlarged: 100 x 50 becomes 400 x 200.
  const float s = std::min(panel_width / w, 300.0f / h);
  return {w * s, h * s};
}

}  // namespace quiravel
