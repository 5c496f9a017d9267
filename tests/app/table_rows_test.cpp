// The rules behind the table rows: search words, visibility, sort order and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "app/table_rows.hpp"
#include "i18n/tr.hpp"
#include "model/parallel.hpp"
#include "test_records/qso.hpp"

namespace quiravel {
namespace {

using testing::qso;

// Checks the filters and comparisons behind the table rows on small hand-made lists, then holds
// the fast sorts against std::stable_sort on generated rows. A row is handled as a position in the
// card or log list: filters take one position, comparisons take two, and the lists of matches and
// answers run parallel to the records. compare_log_rows is first pinned by written-out orders and
// then serves as the measure for sort_log_rows, so a wrong order there would mislead both. Two
// tests also change state that outlives them, the interface language and the loop thread limit.
DateTime at(unsigned day, unsigned hour, unsigned minute = 0) { return make_date_time(2024, 5, day, hour, minute); }

// Starts every card as Unconfirmed and not confirmed by any match, so a test changes only the one
// field whose effect it checks.
Card card(std::string call, DateTime when, std::string band = "20m") {
  Card c;
  c.qso = qso(std::move(call), when, std::move(band));
  c.confirm = Status::Unconfirmed;
  return c;
}

// The calls of `cards` in the order of a stable sort by `less` over every position.
template <class Less>
std::vector<std::string> sorted_calls(const CardList& cards, Less less) {
  // Positions are sorted, not cards, because the comparisons under test look their records up by
  // position. The sort is stable, so rows that `less` leaves equal stay in list order and the
  // result is the same on every run.
  std::vector<std::size_t> rows(cards.size());
  std::iota(rows.begin(), rows.end(), 0);
  std::stable_sort(rows.begin(), rows.end(), less);
  std::vector<std::string> calls;
  for (const std::size_t i : rows) calls.push_back(cards[i].qso.call);
  return calls;
}

TEST(SearchWords, SplitAtWhiteSpaceAndUpperCaseAsciiOnly) {
  // The no-break space splits words just as the tab does, and a run of blanks yields no empty
  // word. Only ASCII letters are raised: "éx" becomes "éX", its first letter untouched.
  EXPECT_EQ(search_words("  ik2abc\t 20m\u00a0éx  "), (std::vector<std::string>{"IK2ABC", "20M", "éX"}));
  EXPECT_TRUE(search_words(" \t\n").empty());
  EXPECT_TRUE(search_words("").empty());
}

// Each field has its own way of matching. The call matches anywhere ("K2A" in "IK2ABC"), the band
// and mode only as a whole ("FT" misses "FT8"), the locator only from its start ("JN4" hits
// "JN45AB", "N45" does not), and the date as day/month/year text. An empty search holds no word
// that could fail, so it matches.
TEST(RecordMatchesSearch, EveryWordMustHitOneField) {
  Qso q = qso("IK2ABC", make_date_time(2024, 5, 7, 18, 30), "20m", "MFSK", "FT8");
  q.grid = "jn45ab";
  const struct {
    std::string_view search;
    bool hit;
  } rows[] = {
      {"", true},           {"K2A", true},          {"ik2", true},     {"20M", true},
      {"40M", false},       {"FT8", true},          {"MFSK", true},    {"FT", false},
      {"JN4", true},        {"N45", false},         {"07/05", true},   {"/2024", true},
      {"05/07", false},     {"ik2 ft8 jn45", true}, {"ik2 cw", false},
  };
  for (const auto& r : rows) EXPECT_EQ(record_matches_search(q, search_words(r.search)), r.hit) << r.search;
}

// Group and words must both agree. With "dl1" the second card matches the word but is ignored, so
// the page to confirm stays empty; with "ik2" the first card matches the word but is not in the
// confirmed group of the inbox.
TEST(CardRowVisible, GroupOfThePageAndTheWords) {
  CardList cards = {card("IK2ABC", at(1, 10)), card("DL1XYZ", at(1, 11)), card("F5AAA", at(1, 12))};
  cards[1].ignored = true;
  cards[2].confirm = Status::Confirmed;
  const std::vector<LogMatch> log_matches;
  const std::vector<SwlMatch> swl_matches;
  const CardRowContext to_confirm{CardPage::ToConfirm, 0, cards, log_matches, swl_matches};
  const CardRowContext inbox_confirmed{CardPage::Inbox, 1, cards, log_matches, swl_matches};
  const auto visible = [](const CardRowContext& ctx, std::string_view search) {
    std::vector<std::size_t> out;
    const auto words = search_words(search);
    // Runs one position past the three cards: a row number left over from a longer list must count
    // as not visible instead of reading beyond the end.
    for (std::size_t i = 0; i < 4; ++i) {
      if (card_row_visible(ctx, words, i)) out.push_back(i);
    }
    return out;
  };
  EXPECT_EQ(visible(to_confirm, ""), std::vector<std::size_t>{0});
  EXPECT_EQ(visible(to_confirm, "dl1"), std::vector<std::size_t>{});
  EXPECT_EQ(visible(inbox_confirmed, ""), std::vector<std::size_t>{2});
  EXPECT_EQ(visible(inbox_confirmed, "ik2"), std::vector<std::size_t>{});
}

// Chip 0 keeps every row, 1 those with no answer, 2 the answered ones and 3 those never sent; a
// chip beyond these keeps nothing. The chip numbers do not follow the order of the answers in the
// list below, so the two must not be taken for one another.
TEST(LogRowVisible, ChipKeepsOneAnswer) {
  LogList log(3);
  log[0].qso = qso("IK2ABC", at(1, 10));
  log[1].qso = qso("DL1XYZ", at(1, 11));
  log[2].qso = qso("F5AAA", at(1, 12));
  const std::vector<LogAnswer> answers = {LogAnswer::Answered, LogAnswer::NoAnswer, LogAnswer::NeverSent};
  const auto visible = [&](std::uint64_t chip, std::string_view search) {
    std::string out;
    const auto words = search_words(search);
    for (std::size_t i = 0; i < log.size(); ++i) {
      if (log_row_visible(i, chip, answers, log, words)) out += std::to_string(i);
    }
    return out;
  };
  EXPECT_EQ(visible(0, ""), "012");
  EXPECT_EQ(visible(1, ""), "1");
  EXPECT_EQ(visible(2, ""), "0");
  EXPECT_EQ(visible(3, ""), "2");
  EXPECT_EQ(visible(4, ""), "");
  EXPECT_EQ(visible(0, "f5"), "2");
}

// The direction turns round only the column itself. Among rows with equal values the newest still
// comes first: for the received date, descending gives C (9 June), B (1 June) and then the three
// undated cards from day 5, day 3 and day 2, "CBABA". An unknown column such as 99 leaves all rows
// equal, which gives plain newest first.
TEST(CompareCardRows, ColumnThenNewestFirstWhateverTheDirection) {
  CardList cards = {
      card("B", at(1, 10), "80m"), card("A", at(2, 10), "70cm"), card("B", at(3, 10), "160m"),
      card("C", at(4, 10), "2m"),  card("A", at(5, 10), "20m"),
  };
  cards[0].received = Date{std::chrono::year{2024}, std::chrono::month{6}, std::chrono::day{1}};
  cards[3].received = Date{std::chrono::year{2024}, std::chrono::month{6}, std::chrono::day{9}};
  cards[1].image = "a.jpg";
  const std::vector<LogMatch> none_log;
  const std::vector<SwlMatch> none_swl;
  const CardRowContext ctx{CardPage::Inbox, 0, cards, none_log, none_swl};
  const auto order = [&](std::uint64_t column, bool descending) {
    const SortState sort{column, descending};
    std::string out;
    for (const auto& call : sorted_calls(cards, [&](std::size_t a, std::size_t b) {
           return compare_card_rows(ctx, sort, a, b);
         })) {
      out += call;
    }
    return out;
  };
  const struct {
    std::uint64_t column;
    bool descending;
    std::string_view calls;  // by position: 0 B(1) 1 A(2) 2 B(3) 3 C(4) 4 A(5)
  } rows[] = {
      {0, false, "AABBC"}, {0, true, "CBBAA"},  // ties by time, newest first, both ways
      {1, true, "ACBAB"},  {1, false, "BABCA"}, {99, true, "ACBAB"},
      {2, false, "BBACA"},  // 160m, 80m, 20m, 2m, 70cm
      {4, false, "ABABC"},  // without a received date first (newest first), then by date
      {4, true, "CBABA"},
      {6, false, "ACBBA"},  // without an image first
  };
  for (const auto& r : rows) EXPECT_EQ(order(r.column, r.descending), r.calls) << r.column << r.descending;
}

// The same column 5 reads a different source on each page: the log match on the page to confirm
// (Exact, BandModeDiffer, NotInLog), the SWL match on the reports page (OnAir, OtherBandMode,
// NotSwl) and the card's own state in the inbox. The three cards are filled so that each source
// gives a different order.
TEST(CompareCardRows, VerdictColumnFollowsThePage) {
  CardList cards = {card("A", at(1, 10)), card("B", at(2, 10)), card("C", at(3, 10))};
  cards[0].confirm = Status::Confirmed;  // "Confermata"
  cards[1].confirm = Status::Unknown;    // "Da verificare"
  cards[2].ignored = true;               // "Ignorata"
  std::vector<LogMatch> log_matches(3);
  log_matches[0].kind = LogMatchKind::NotInLog;
  log_matches[1].kind = LogMatchKind::Exact;
  log_matches[2].kind = LogMatchKind::BandModeDiffer;
  std::vector<SwlMatch> swl_matches(3);
  swl_matches[0].kind = SwlMatchKind::OtherBandMode;
  swl_matches[1].kind = SwlMatchKind::NotSwl;
  swl_matches[2].kind = SwlMatchKind::OnAir;
  const SortState ascending{5, false};
  const auto order = [&](CardPage page) {
    const CardRowContext ctx{page, 0, cards, log_matches, swl_matches};
    std::string out;
    for (const auto& call : sorted_calls(cards, [&](std::size_t a, std::size_t b) {
           return compare_card_rows(ctx, ascending, a, b);
         })) {
      out += call;
    }
    return out;
  };
  EXPECT_EQ(order(CardPage::ToConfirm), "BCA");
  EXPECT_EQ(order(CardPage::SwlReports), "CAB");
  EXPECT_EQ(order(CardPage::Inbox), "ABC");  // Confermata < Da verificare < Ignorata
  // The inbox sorts by the state's text as shown, so the order changes with the language although
  // the cards do not. An order kept from before a change of language would be out of date.
  set_language(Language::English);           // Confirmed < Ignored < To check
  EXPECT_EQ(order(CardPage::Inbox), "ACB");
  // Puts Italian back for the tests that run later in the same process. The checks above are
  // EXPECT, which carry on after a failure, so this line is still reached.
  set_language(Language::Italian);
}

// Ascending, the answers run Answered, NoAnswer, NeverSent; B and D are both answered, and D, the
// newer, comes first in either direction. Reports compare as text, so "59" stands before "599"
// because it is a prefix of it.
TEST(CompareLogRows, AnswersReportsAndTies) {
  LogList log(4);
  log[0].qso = qso("A", at(1, 10));
  log[1].qso = qso("B", at(2, 10));
  log[2].qso = qso("C", at(3, 10));
  log[3].qso = qso("D", at(4, 10));
  log[0].qso.rst_sent = "599";
  log[1].qso.rst_sent = "59";
  log[3].qso.rst_sent = "59";
  const std::vector<LogAnswer> answers = {LogAnswer::NeverSent, LogAnswer::Answered, LogAnswer::NoAnswer,
                                          LogAnswer::Answered};
  const auto order = [&](std::uint64_t column, bool descending) {
    std::vector<std::size_t> rows = {0, 1, 2, 3};
    std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
      return compare_log_rows(log, answers, SortState{column, descending}, a, b);
    });
    std::string out;
    for (const std::size_t i : rows) out += log[i].qso.call;
    return out;
  };
  EXPECT_EQ(order(5, false), "DBCA");
  EXPECT_EQ(order(5, true), "ACDB");
  EXPECT_EQ(order(4, false), "CDBA");  // "" < "59" (newest first) < "599"
  EXPECT_EQ(order(1, true), "DCBA");
}

// The key is the wavelength in metres, negated, so an ascending sort starts at the longest wave:
// "70cm" is 70 / 100, hence -0.7, and comes after "2m" at -2. Units are told apart by case, so
// "70CM" counts as 70 and not as centimetres. Text without one readable number in front gives zero
// and sorts after all real bands. The comparison treats -0.0 and 0.0 as equal.
TEST(BandSortKey, NumberBeforeTheUnitNegated) {
  const struct {
    std::string_view band;
    double key;
  } rows[] = {
      {"160m", -160}, {"20m", -20}, {"2m", -2},      {"70cm", -0.7}, {"13cm", -0.13}, {"1.25m", -1.25},
      {"6mm", -0.006}, {"70CM", -70}, {"", -0.0},    {"m", -0.0},    {"abc20", -0.0}, {"x", -0.0},
      {"20m ", -20},  {"+20m", -20},  {"2.5.1m", -0.0},
  };
  for (const auto& r : rows) EXPECT_DOUBLE_EQ(band_sort_key(r.band), r.key) << r.band;
}

TEST(RowKeys, KeysOfTheListedRowsOnly) {
  const CardList cards = {card("A", at(1, 10)), card("B", at(2, 10)), card("C", at(3, 10))};
  KeySet keys;
  // Position 2 is listed twice and 7 lies past the three cards: the repeat adds nothing and the
  // stray position is skipped. A size of 2 with both keys found also proves that B's key stayed
  // out.
  const std::vector<std::size_t> rows = {2, 0, 2, 7};
  add_card_keys_to_set(keys, rows, cards);
  EXPECT_EQ(keys.size(), 2U);
  EXPECT_TRUE(keys.contains(qso_match_key(cards[0].qso)));
  EXPECT_TRUE(keys.contains(qso_match_key(cards[2].qso)));
}

// The shortcut for rows already in order, or in the opposite order, gives what a stable sort
// gives, ties included.
TEST(StableSortRows, SameAsAStableSortInEveryStartingOrder) {
  // A fixed seed makes each run build the same rows, so a failing round can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<RowOrderKey> keys(1 + rng() % 12);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      keys[i].position = i;
      // Three ranks and three days over up to 12 rows make ties frequent, and ties are where a
      // shortcut could differ from a stable sort. The position tells otherwise equal rows apart.
      keys[i].rank = static_cast<std::int64_t>(rng() % 3);
      keys[i].when = make_date_time(2024, 1, 1 + static_cast<unsigned>(rng() % 3));
    }
    // Four rounds cover each pairing once: rank descending, time descending, rank ascending, time
    // ascending.
    const OrderBy by = round % 2 == 0 ? OrderBy::Rank : OrderBy::Time;
    const bool descending = round % 4 < 2;
    const auto before = [&](const RowOrderKey& a, const RowOrderKey& b) { return order_before(a, b, by, descending); };
    // Starting orders: as made, sorted, and the sorted order turned round.
    std::vector<RowOrderKey> sorted = keys;
    std::stable_sort(sorted.begin(), sorted.end(), before);
    // Turning the list round also turns round the rows that tie. A stable sort keeps ties as it
    // finds them, so merely reversing this list again would put them in the wrong order.
    std::vector<RowOrderKey> turned(sorted.rbegin(), sorted.rend());
    for (const auto& start : {keys, sorted, turned}) {
      // The expected order is worked out anew from each start, since the right order of ties
      // depends on the order the rows came in.
      std::vector<RowOrderKey> expected = start;
      std::stable_sort(expected.begin(), expected.end(), before);
      std::vector<RowOrderKey> got = start;
      stable_sort_rows(got, by, descending);
      std::vector<std::size_t> want, have;
      for (const auto& k : expected) want.push_back(k.position);
      for (const auto& k : got) have.push_back(k.position);
      ASSERT_EQ(have, want) << "round " << round;
    }
  }
}

// Enough rows to be sorted in parts on several threads: the parts merged give what one stable
// sort gives, ties (same text, same time) in their first order.
TEST(StableSortRows, SortedInPartsAsInOne) {
  std::mt19937 rng(5);
  // Six texts, four ranks and five days give only 120 combinations for 40,000 rows, some 333 rows
  // each, so equal rows are spread over all the parts. The empty text and "DL1AB", a prefix of
  // "DL1ABC", test texts that end early.
  const std::vector<std::string> calls{"DL1ABC", "JA1ZZZ", "K1AB", "UR5LTR", "", "DL1AB"};
  std::vector<RowOrderKey> keys(40'000);
  for (std::size_t i = 0; i < keys.size(); ++i) {
    keys[i].position = i;
    keys[i].text = calls[rng() % calls.size()];
    keys[i].rank = static_cast<std::int64_t>(rng() % 4);
    keys[i].when = make_date_time(2024, 1, 1 + static_cast<unsigned>(rng() % 5));
  }
  const std::size_t threads = max_loop_threads.load();
  // Sets the limit to a fixed number so that the test does not depend on the value it found.
  max_loop_threads = 4;
  for (const OrderBy by : {OrderBy::Text, OrderBy::Rank}) {
    for (const bool descending : {false, true}) {
      std::vector<RowOrderKey> want = keys;
      std::stable_sort(want.begin(), want.end(),
                       [&](const RowOrderKey& a, const RowOrderKey& b) { return order_before(a, b, by, descending); });
      std::vector<RowOrderKey> got = keys;
      stable_sort_rows(got, by, descending);
      // Comparing positions is stricter than comparing contents: two equal rows that changed
      // places would otherwise pass unnoticed.
      ASSERT_TRUE(std::equal(got.begin(), got.end(), want.begin(), want.end(),
                             [](const RowOrderKey& a, const RowOrderKey& b) { return a.position == b.position; }))
          << "descending " << descending;
    }
  }
  max_loop_threads = threads;
}

// The log's rows sorted through the ranks made once per log come out exactly as a stable sort
// by the comparison: every column and direction, over texts that share their first eight
// bytes, differ only in trailing zero bytes or are empty, bands of every unit, equal times.
TEST(SortLogRows, SameAsAStableSortByTheComparison) {
  std::mt19937 rng(11);
  // The length is given because a string built from the literal alone would stop at the zero byte
  // and equal "AB". The three long calls share "IK2ABCDE", so only bytes after the eighth tell
  // them apart.
  const std::string calls[] = {"IK2ABC", "IK2ABCDEFGH", "IK2ABCDEFGHI", "IK2ABCDEFGZ", "", std::string("AB\0", 3),
                               "AB", "DL1XYZ/P", "EA8/DL1XYZ/QRP", "9A1A"};
  const char* const bands[] = {"20m", "160m", "70cm", "2m", "", "3mm", "20M", "abc", "10m"};
  const char* const modes[][2] = {{"SSB", "USB"}, {"CW", ""}, {"MFSK", "FT4"}, {"FT8", ""}, {"", ""}};
  const char* const reports[] = {"59", "599", "", "5", "-07", "59+10dB extra"};
  for (int round = 0; round < 40; ++round) {
    LogList log;
    // Usually 1 to 300 rows; every seventh round, from round 3 on, 200 to 499, so that the many
    // distinct values made below really occur.
    const std::size_t n = (round % 7 == 3 ? 200 : 1) + rng() % 300;
    std::vector<LogAnswer> answers;
    for (std::size_t i = 0; i < n; ++i) {
      LogEntry& e = log.emplace_back();
      e.qso = qso(calls[rng() % std::size(calls)], make_date_time(2024, 1, 1 + static_cast<unsigned>(rng() % 4),
                                                                  static_cast<unsigned>(rng() % 2), 0));
      e.qso.band = bands[rng() % std::size(bands)];
      const auto& m = modes[rng() % std::size(modes)];
      e.qso.mode = m[0];
      e.qso.submode = m[1];
      e.qso.rst_sent = reports[rng() % std::size(reports)];
      if (round % 7 == 3) {  // more distinct bands, modes and reports than a column is told apart by without a sort
        // Mixing metres and centimetres also yields different texts with one sort key: "200cm" and
        // "2m" both come to -2 and must tie.
        e.qso.band = std::to_string(rng() % 300) + (rng() % 2 == 0 ? "m" : "cm");
        e.qso.submode = "M" + std::to_string(rng() % 200);
        e.qso.rst_sent = std::to_string(rng() % 500);
      }
      answers.push_back(static_cast<LogAnswer>(rng() % 3));
    }
    // Rows from n / 2 on then have no answer of their own. The sort must place them as
    // compare_log_rows does and must not read past the list, even when it is empty.
    if (round % 5 == 0) answers.resize(n / 2);  // a list made for a shorter log
    LogOrderKeys keys;
    const std::vector<LogTime> by_time = sorted_log_times(log);
    // Odd rounds make all orders beforehand, with the time order handed in when the round also
    // divides by 3; even rounds leave them to be made on demand. The spans only view `by_time`,
    // which has to stay alive and unchanged while they are used.
    if (round % 2 == 1) keys.make_all(log, round % 3 == 0 ? std::span<const LogTime>(by_time) : std::span<const LogTime>());
    // The lazy orders start from the index's time order, or from the log's times sorted again.
    const std::span<const LogTime> given = round % 4 == 0 ? std::span<const LogTime>(by_time) : std::span<const LogTime>();
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < n; ++i) {
      // Keeps about three rows in four, as a filter would, so orders made for the whole log must
      // also serve a part of it. The selection can be empty.
      if (rng() % 4 != 0) rows.push_back(i);
    }
    for (std::uint64_t column = 0; column <= 6; ++column) {
      for (const bool descending : {false, true}) {
        const SortState sort{column, descending};
        std::vector<std::size_t> want = rows;
        std::stable_sort(want.begin(), want.end(),
                         [&](std::size_t a, std::size_t b) { return compare_log_rows(log, answers, sort, a, b); });
        // The same `keys` serve all columns and both directions of a round, so an order made for
        // one column must not disturb the next.
        ASSERT_EQ(sort_log_rows(rows, keys, log, answers, sort, given), want)
            << "round " << round << ", column " << column << (descending ? " descending" : "");
      }
    }
  }
}

// A log long enough for its columns to be read on several threads, each part meeting values
// the others do not, in an order the parts' own lists do not share.
TEST(SortLogRows, ColumnsReadOnSeveralThreadsKeepOneOrder) {
  const char* const bands[] = {"20m", "40m", "2m", "70cm", "160m", "6m"};
  const char* const modes[] = {"SSB", "CW", "FT8", "RTTY"};
  LogList log;
  std::vector<LogAnswer> answers;
  for (std::size_t i = 0; i < 100'000; ++i) {
    LogEntry& e = log.emplace_back();
    const std::size_t part = i / 25'000;
    e.qso = qso("K" + std::to_string(i % 97), make_date_time(2024, 1, 1 + static_cast<unsigned>(i % 20), 0, 0));
    // Each part starts one band further on: part 0 meets 20m, 40m and 2m, part 2 meets 2m, 70cm
    // and 160m. The longest wave, which sorts first, is thus unknown to the first two parts, and
    // numbering bands in the order they are met would give a wrong result.
    e.qso.band = bands[(part + i % 3) % std::size(bands)];
    e.qso.mode = modes[(3 * part + i % 2) % std::size(modes)];
    e.qso.rst_sent = std::to_string(50 + (part * 7 + i % 5) % 10);
    // One answer for all rows is enough, as the answer column is not among those sorted here.
    answers.push_back(LogAnswer::NeverSent);
  }
  std::vector<std::size_t> rows(log.size());
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
  LogOrderKeys keys;
  for (const std::uint64_t column : {2U, 3U, 4U}) {
    const SortState sort{column, false};
    std::vector<std::size_t> want = rows;
    std::stable_sort(want.begin(), want.end(),
                     [&](std::size_t a, std::size_t b) { return compare_log_rows(log, answers, sort, a, b); });
    ASSERT_EQ(sort_log_rows(rows, keys, log, answers, sort), want) << "column " << column;
  }
}

}  // namespace
}  // namespace quiravel
