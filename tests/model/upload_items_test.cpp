/*
 * Checks which contact goes up to confirm a card, built from the card, from the log or from a mix
 * of the two. A small account with two cards and two log entries feeds the builders, and the log
 * matches are written by hand, so no matching runs here. An item keeps the key of the card it
 * answers even when its contact comes from the log; items made straight from log rows have no key.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/keys.hpp"
#include "model/upload_items.hpp"

namespace quiravel {
namespace {

Qso contact(const char* call, unsigned minute, const char* band, const char* mode, const char* submode, const char* rst_sent,
            const char* rst_rcvd) {
  Qso q;
  q.call = call;
  q.when = make_date_time(2024, 6, 1, 10, minute);
  q.band = band;
  q.mode = mode;
  q.submode = submode;
  q.rst_sent = rst_sent;
  q.rst_rcvd = rst_rcvd;
  q.msg = "tnx";
  q.grid = "JN45";
  return q;
}

// Card 0 is a contact card, card 1 a listener's report; the log holds one contact with an
// empty report (entry 0) and one with a report (entry 1).
AccountData account() {
  AccountData d;
  Card c;
  c.qso = contact("N0CALL", 0, "20m", "SSB", "USB", "57", "");
  c.confirm = Status::Unconfirmed;
  d.cards.push_back(c);
  c.qso = contact("SWL-1", 0, "40m", "CW", "", "449", "");
  d.cards.push_back(c);
  d.log.push_back(LogEntry{contact("N0CALL", 90, "20m", "SSB", "LSB", "", ""), true});
  d.log.push_back(LogEntry{contact("N0CALL", 5, "20m", "SSB", "USB", "55", "57"), false});
  return d;
}

TEST(UploadItems, ForCardTable) {
  const AccountData d = account();
  const std::string key = qso_match_key(d.cards[0].qso);
  // An exact match sends the log's contact with its grid, dropping only the message.
  const Qso from_log = [&] {
    Qso q = d.log[1].qso;
    q.msg.clear();
    return q;
  }();
  // The report on the card is what the other station sent, so it becomes the received report. The
  // card's grid and message describe that station and are dropped.
  const auto from_card = [&](const char* rst_sent) {
    Qso q = d.cards[0].qso;
    q.rst_rcvd = "57";
    q.rst_sent = rst_sent;
    q.grid.clear();
    q.msg.clear();
    return q;
  };
  // The sent report comes from the matched log entry if it has one: entry 1 gives 55. Entry 0 has
  // none and an unmatched card has no entry, so both fall back to 59 for SSB. An index past the
  // log counts as no match.
  const struct {
    const char* what;
    LogMatch match;
    UploadItem want;
  } rows[] = {
      {"exact: the log's contact", {LogMatchKind::Exact, false, false, 1, 5}, {from_log, key, false}},
      {"time differs, log report empty", {LogMatchKind::TimeDiffers, false, false, 0, 90}, {from_card("59"), key, true}},
      {"band or mode differs, log report", {LogMatchKind::BandModeDiffer, true, false, 1, 5}, {from_card("55"), key, true}},
      {"not in the log", {}, {from_card("59"), key, true}},
      {"exact with an index past the log", {LogMatchKind::Exact, false, false, 9, 0}, {from_card("59"), key, true}},
  };
  for (const auto& r : rows) EXPECT_EQ(upload_item_for_card(d, 0, r.match), r.want) << r.what;
  EXPECT_FALSE(upload_item_for_card(d, 2, LogMatch{}).has_value());
}

TEST(UploadItems, FromCardAndCandidates) {
  AccountData d = account();
  // A listener's report is turned round the same way: its 449 becomes the received report, and the
  // sent one is the CW default 599. The kind of match changes just the from_card mark, which is
  // off for OnAir.
  Qso report = d.cards[1].qso;
  report.rst_rcvd = "449";
  report.rst_sent = "599";
  report.grid.clear();
  report.msg.clear();
  const std::string key = qso_match_key(d.cards[1].qso);
  const struct {
    SwlMatchKind kind;
    bool from_card;
  } rows[] = {{SwlMatchKind::OnAir, false}, {SwlMatchKind::OtherBandMode, true}, {SwlMatchKind::NotOnAir, true}, {SwlMatchKind::NotSwl, true}};
  for (const auto& r : rows) {
    EXPECT_EQ(upload_item_from_card(d, 1, SwlMatch{r.kind, 0, 0}), (UploadItem{report, key, r.from_card}));
  }
  EXPECT_FALSE(upload_item_from_card(d, 5, SwlMatch{}).has_value());

  // Only cards still to confirm give items; rows past the cards and a short match list are safe.
  d.cards.push_back(d.cards[0]);
  d.cards[2].sent_at = make_instant(2024, 6, 2);
  // Row 2 is a copy of card 0 already sent and row 7 does not exist, so cards 1 and 0 remain, in
  // the order of the rows given. The match list covers card 0 alone.
  const std::vector<UploadItem> items = confirm_candidates({2, 1, 7, 0}, d, {LogMatch{LogMatchKind::Exact, false, false, 1, 5}});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].key, key);
  EXPECT_TRUE(items[0].from_card);  // no LogMatch for card 1: not in the log
  EXPECT_EQ(items[1].qso.rst_sent, "55");
  EXPECT_FALSE(items[1].from_card);
}

TEST(UploadItems, LogRows) {
  const AccountData d = account();
  EXPECT_TRUE(log_rows_upload_items(d.log, {}).empty());
  // Row 4 is past the two entries and is skipped; the others keep the order asked for. Unlike
  // items for a card, these keep the contact's message.
  const std::vector<UploadItem> items = log_rows_upload_items(d.log, {1, 4, 0});
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], (UploadItem{d.log[1].qso, std::nullopt, false}));
  EXPECT_EQ(items[1].qso, d.log[0].qso);
  EXPECT_EQ(items[1].qso.msg, "tnx");
}

}  // namespace
}  // namespace quiravel
