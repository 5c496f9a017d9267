// What the card detail says: the verdict over the match kinds, the comparison rows, the
// caption under the image, a listener's sentences and the size an image is drawn at.
#include <gtest/gtest.h>

#include <string>

#include "demo/demo.hpp"
#include "pages/cards/card_detail_rules.hpp"
#include "test_records/qso.hpp"
#include "widgets/palette.hpp"

namespace quiravel {
namespace {

// Checks the texts and marks of the card detail, which are worked out by plain functions from a
// card, its match against the log and a few flags, without drawing anything. The verdict and the
// caption are run through tables in which one row is one situation; the comparison rows, the
// listener's sentences and the drawn size are checked on single examples. The helper below gives a
// card that can still be confirmed, and the verdict tests start from it and change what they need.
Card unconfirmed() {
  Card c;
  c.qso = testing::qso("IK2ABC", make_date_time(2024, 5, 1, 10, 0));
  c.confirm = Status::Unconfirmed;
  return c;
}

TEST(CardVerdict, ByKindOfCardAndMatch) {
  const struct {
    // Chooses which of the two kinds counts: the listener's kind when true, the log's when false.
    // The other column is then just a filler.
    bool swl;
    LogMatchKind log_kind;
    SwlMatchKind swl_kind;
    // An empty log wins over the kind: the second case is an exact match and still gets the hint
    // to import the log.
    bool log_empty;
    // Signed, but the sentence shows the size only, with minutes in two digits: -75 reads 1 h 15
    // min and 65 reads 1 h 05 min.
    std::int64_t minutes;
    // Only the beginning is compared, so the rest of a sentence can be reworded without touching
    // the table.
    const char* starts;
    ImU32 colour;
  } cases[] = {
      {true, LogMatchKind::NotInLog, SwlMatchKind::OnAir, true, 0, "Importa il tuo log dalla pagina Il mio log: così vedi se",
       palette::accent},
      {false, LogMatchKind::Exact, SwlMatchKind::NotSwl, true, 0, "Importa il tuo log dalla pagina Il mio log: così vedi subito",
       palette::accent},
      {false, LogMatchKind::Exact, SwlMatchKind::NotSwl, false, 0, "Coincide con il tuo log", palette::green},
      {false, LogMatchKind::TimeDiffers, SwlMatchKind::NotSwl, false, -75, "L'orario differisce di 1 h 15 min",
       palette::orange},
      {false, LogMatchKind::TimeDiffers, SwlMatchKind::NotSwl, false, 65, "L'orario differisce di 1 h 05 min",
       palette::orange},
      {false, LogMatchKind::BandModeDiffer, SwlMatchKind::NotSwl, false, 0, "Banda o modo non coincidono", palette::orange},
      {false, LogMatchKind::NotInLog, SwlMatchKind::NotSwl, false, 0, "Questo QSO non è nel tuo log", palette::text},
      {true, LogMatchKind::NotInLog, SwlMatchKind::OnAir, false, 0, "Eri in aria su quella banda", palette::green},
      {true, LogMatchKind::NotInLog, SwlMatchKind::OtherBandMode, false, 0, "A quell'ora eri in aria, ma",
       palette::orange},
      {true, LogMatchKind::NotInLog, SwlMatchKind::NotOnAir, false, 0, "Nel tuo log non risulti in aria", palette::text},
  };
  for (const auto& c : cases) {
    const LogMatch lm{c.log_kind, false, false, 0, c.minutes};
    const SwlMatch sm{c.swl_kind, 0, 0};
    const auto verdict = card_verdict(unconfirmed(), c.swl, lm, sm, c.log_empty);
    // Must stop the test here, since the next lines read through the optional.
    ASSERT_TRUE(verdict) << c.starts;
    EXPECT_TRUE(verdict->text.starts_with(c.starts)) << verdict->text;
    EXPECT_EQ(verdict->colour, c.colour) << c.starts;
  }
}

TEST(CardVerdict, NoneForACardThatIsNotToConfirm) {
  Card ignored = unconfirmed();
  ignored.ignored = true;
  Card sent = unconfirmed();
  sent.sent_at = make_instant(2024, 5, 2);
  Card confirmed = unconfirmed();
  confirmed.confirm = Status::Confirmed;
  Card gone = unconfirmed();
  gone.confirm = Status::Gone;
  // The match is exact and the log is not empty, which for an unconfirmed card gives the green
  // verdict; having none therefore comes from the state of the card.
  for (const Card& card : {ignored, sent, confirmed, gone}) {
    EXPECT_FALSE(card_verdict(card, false, LogMatch{LogMatchKind::Exact}, SwlMatch{}, false));
  }
}

TEST(CompareRows, DifferencesAreMarkedOnTheLogSide) {
  const Qso card = testing::qso("IK2ABC", make_date_time(2024, 5, 1, 23, 30), "20m", "SSB", "USB");
  // 75 minutes after the card but past midnight, so the date differs as well as the time.
  const Qso next_day = testing::qso("IK2ABC", make_date_time(2024, 5, 2, 0, 45), "20M", "SSB");
  const auto rows = compare_rows(card, next_day, LogMatch{LogMatchKind::TimeDiffers, false, false, 0, 75});
  // The first row carries the column headings and is not marked.
  EXPECT_EQ(rows[0], (CompareRow{"", "eQSL", "Il tuo log", false}));
  EXPECT_EQ(rows[1], (CompareRow{"Data", "01/05/2024", "02/05/2024", true}));
  EXPECT_EQ(rows[2], (CompareRow{"Ora UTC", "23:30", "00:45", true}));
  EXPECT_EQ(rows[3], (CompareRow{"Banda", "20m", "20M", true}));  // byte by byte
  EXPECT_EQ(rows[4], (CompareRow{"Modo", "USB", "SSB", false}));  // USB reads as SSB

  // the same day is not marked even when the time differs; an exact match marks no time
  const Qso same_day = testing::qso("IK2ABC", make_date_time(2024, 5, 1, 22, 0), "20m", "CW");
  const auto late = compare_rows(card, same_day, LogMatch{LogMatchKind::TimeDiffers, false, false, 0, -90});
  EXPECT_FALSE(late[1].differs);
  EXPECT_TRUE(late[4].differs);
  // The times are still 23:30 and 22:00, yet the row is not marked: the time mark follows the kind
  // of match, not a comparison of the two clocks.
  const auto exact = compare_rows(card, same_day, LogMatch{LogMatchKind::BandModeDiffer});
  EXPECT_FALSE(exact[2].differs);
}

TEST(ImageCaption, ByImageFileQueueAndFetch) {
  using S = DetailImageState;
  const std::optional<std::string> none;
  // No such file is needed, because the caption goes by the state passed in and does not open the
  // path.
  const std::optional<std::string> file = "/cards/a.jpg";
  const std::optional<std::string> sample = std::string(sample_image_marker);
  const struct {
    std::optional<std::string> image;
    // Has a value just in the cases with a real file; a sample or a missing image has nothing to
    // load.
    std::optional<S> state;
    // The table fixes which flag wins: a failed file reads Broken even while queued, and fetching
    // comes before queued. A refusal turns Queued into QueuedRefused, and without a queue it gives
    // PreviewOnly.
    bool fetching, queued, refused;
    ImageCaption want;
  } cases[] = {
      {file, S::Loaded, false, false, false, ImageCaption::Original},
      {file, S::Failed, false, true, false, ImageCaption::Broken},
      {file, S::Loading, false, false, false, ImageCaption::Loading},
      {sample, std::nullopt, false, false, false, ImageCaption::Sample},
      {none, std::nullopt, true, true, false, ImageCaption::Fetching},
      {none, std::nullopt, false, true, false, ImageCaption::Queued},
      {none, std::nullopt, false, true, true, ImageCaption::QueuedRefused},
      {none, std::nullopt, false, false, true, ImageCaption::PreviewOnly},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    EXPECT_EQ(image_caption(c.image, c.state, c.fetching, c.queued, c.refused), c.want) << i;
  }
}

TEST(SwlSentences, ReportSuffixOnlyWithAReport) {
  // The mode is MFSK with FT4 as its submode, and the sentence names the submode.
  Qso report = testing::qso("SWL-123", make_date_time(2024, 5, 1, 9, 5), "40m", "MFSK", "FT4");
  EXPECT_EQ(swl_heard_sentence(report), "SWL-123 ha ascoltato il tuo segnale il 01/05/2024 alle 09:05 UTC, 40m FT4.");
  // The report is taken from rst_sent; while that is empty, the sentence ends after the mode with
  // no dangling comma.
  report.rst_sent = "-12";
  EXPECT_EQ(swl_heard_sentence(report),
            "SWL-123 ha ascoltato il tuo segnale il 01/05/2024 alle 09:05 UTC, 40m FT4, rapporto -12.");
  EXPECT_EQ(swl_log_sentence(testing::qso("DL1AA", make_date_time(2024, 5, 1, 9, 7), "40m", "CW")),
            "Nel tuo log: QSO con DL1AA alle 09:07 UTC, 40m CW.");
}

TEST(DetailImageSize, NeverWiderThanThePanelNorTallerThan300) {
  // The width decides: 330 * 1000 / 1600 = 206.25, which is under 300.
  const ImVec2 wide = detail_image_size(330.0f, 1600, 1000);
  EXPECT_FLOAT_EQ(wide.x, 330.0f);
  EXPECT_FLOAT_EQ(wide.y, 206.25f);
  // At full width the height would be 330 * 1200 / 800 = 495, so the height is held at 300 and the
  // width follows as 300 * 800 / 1200 = 200.
  const ImVec2 tall = detail_image_size(330.0f, 800, 1200);
  EXPECT_FLOAT_EQ(tall.x, 200.0f);
  EXPECT_FLOAT_EQ(tall.y, 300.0f);
}

}  // namespace
}  // namespace quiravel
