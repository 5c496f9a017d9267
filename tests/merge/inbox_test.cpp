/*
 * Checks how an inbox answer changes the stored cards, and how the confirmation steps then settle
 * their states. `record`, `card` and `key` describe one contact in three forms, which is why they
 * meet in a merge; a new date, band or mode in one of them has to go into the other two. In the
 * test of the checks, `apply_unconfirmed_list` sets the states first and returns the keys still in
 * doubt, which `resolve_unconfirmed_checks` then takes together with the answers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../adif/qso_print.hpp"
#include "merge/inbox.hpp"

namespace quiravel {
namespace {

Date ymd(int y, unsigned m, unsigned d) { return Date{std::chrono::year{y}, std::chrono::month{m}, std::chrono::day{d}}; }

// One inbox record as the service writes it, for call `call` on 15 March 2024 at 14:05, 20m FT8.
std::string record(const std::string& call, const std::string& extra = "") {
  // The number in each tag is the length of its value, so the one for the call has to be counted:
  // "UNK" gives `<CALL:3>UNK`.
  return "<QSO_DATE:8>20240315 <TIME_ON:4>1405 <CALL:" + std::to_string(call.size()) + ">" + call +
         " <MODE:4>MFSK <SUBMODE:3>FT8 <BAND:3>20M <QSL_SENT:1>Y <QSL_SENT_VIA:1>E " + extra + "<EOR>\r\n";
}

// The key has the band in lower case and the submode in place of MFSK, although the record says
// `20M`; record and card must both come down to this text.
std::string key(const std::string& call) { return call + "|202403151405|20m|FT8"; }

// Sets the fields a merge has to keep, so a card built anew instead of updated shows up. The
// received date is earlier than those in the records, which tells a kept date from a new one.
Card card(const std::string& call, Status confirm) {
  Card c;
  c.qso.call = call;
  c.qso.when = make_date_time(2024, 3, 15, 14, 5);
  c.qso.band = "20m";
  c.qso.mode = "MFSK";
  c.qso.submode = "FT8";
  c.confirm = confirm;
  c.received = ymd(2024, 1, 1);
  c.ignored = true;
  c.note = "nota";
  c.image = "/img/" + call + ".jpg";
  c.image_error = "err";
  c.alt_mode = true;
  c.sent_at = make_instant(2024, 3, 16);
  return c;
}

TEST(InboxMerge, RecordsUpdateAppendAndBringBackCards) {
  const CardList before = {card("UNK", Status::Unknown), card("UNC", Status::Unconfirmed),
                                    card("CON", Status::Confirmed), card("GON", Status::Gone),
                                    card("MISSING", Status::Confirmed)};
  // UNC carries two values that are not taken: `YES` is no flag, while the lower-case `y` of UNK
  // is, and a received date with dashes leaves the stored one in place. The bad date goes in at
  // offset 12, right after the 12 characters of `<QSO_DATE:8>`, and is 8 long too, so only the
  // value is wrong and not the length.
  const std::string answer =
      "eQSL inbox\r\n<PROGRAMID:4>eQSL <EOH>\r\n" + record("UNK", "<APP_EQSL_SWL:1>y <EQSL_QSLRDATE:8>20240320 ") +
      record("UNC", "<APP_EQSL_SWL:3>YES <EQSL_QSLRDATE:10>2024-03-15 ") + record("CON", "<APP_EQSL_AG:1>Y ") +
      record("GON") + record("NEW", "<APP_EQSL_AG:1>Y <GRIDSQUARE:4>JN45 ") +
      record("NEW", "<APP_EQSL_SWL:1>Y <EQSL_QSLRDATE:8>20240317 ") +  // the same card again: the later wins
      "<QSO_DATE:8>20240315 <TIME_ON:4>1405 <MODE:3>SSB <EOR>\r\n" +   // no CALL: skipped
      record("BADDATE").replace(12, 8, "2024031X");                    // date does not read: skipped

  // Per card after the merge: state, flags, received date, and whether the kept fields survived.
  const struct {
    const char* call;
    Status confirm;
    bool swl, ag;
    Date received;
    bool kept;  // ignored, note, image, image_error, alt_mode, sent_at as before
  } expected[] = {
      {"UNK", Status::Unknown, true, false, ymd(2024, 3, 20), true},
      {"UNC", Status::Unconfirmed, false, false, ymd(2024, 1, 1), true},
      {"CON", Status::Confirmed, false, true, ymd(2024, 1, 1), true},
      {"GON", Status::Unknown, false, false, ymd(2024, 1, 1), true},
      {"MISSING", Status::Confirmed, false, false, ymd(2024, 1, 1), true},
      {"NEW", Status::Unknown, true, false, ymd(2024, 3, 17), false},
  };

  // The map form and the streaming form give the same result.
  CardList by_map = before;
  const InboxMerge m = merge_inbox_records(by_map, parse_adif(answer));
  CardList streamed = before;
  const InboxMerge s = merge_inbox_items(streamed, read_inbox_items(answer));
  EXPECT_EQ(by_map, streamed);
  EXPECT_EQ(m.new_keys, s.new_keys);
  EXPECT_EQ(m.answer_keys, s.answer_keys);

  EXPECT_EQ(m.new_keys, std::vector<std::string>{key("NEW")});
  // Known and new cards are both listed, while MISSING and the two skipped records are not.
  EXPECT_EQ(m.answer_keys, (KeySet{key("UNK"), key("UNC"), key("CON"), key("GON"), key("NEW")}));
  // Stops on a wrong count, since the loop indexes both lists with `i`: the 5 known cards keep
  // their places and NEW is the sixth.
  ASSERT_EQ(by_map.size(), std::size(expected));
  for (std::size_t i = 0; i < by_map.size(); ++i) {
    const Card& c = by_map[i];
    const auto& e = expected[i];
    SCOPED_TRACE(e.call);
    EXPECT_EQ(c.qso.call, e.call);
    EXPECT_EQ(c.confirm, e.confirm);
    EXPECT_EQ(c.swl, e.swl);
    EXPECT_EQ(c.ag, e.ag);
    EXPECT_EQ(c.received, e.received);
    const Card old = card(e.call, e.confirm);
    if (e.kept) {
      EXPECT_EQ(c.ignored, old.ignored);
      EXPECT_EQ(c.note, old.note);
      EXPECT_EQ(c.image, old.image);
      EXPECT_EQ(c.image_error, old.image_error);
      EXPECT_EQ(c.alt_mode, old.alt_mode);
      EXPECT_EQ(c.sent_at, old.sent_at);
    }
  }
  // A new card starts from the defaults, with the later record's contact.
  Card fresh;
  // Copied from the result, so the comparison below tests only the fields outside the contact.
  fresh.qso = by_map.back().qso;
  fresh.swl = true;
  fresh.received = ymd(2024, 3, 17);
  EXPECT_EQ(by_map.back(), fresh);
  // Only the first NEW record had JN45: the later one replaces the contact whole and takes nothing
  // over from the earlier.
  EXPECT_TRUE(by_map.back().qso.grid.empty());
}

TEST(InboxMerge, AnswerWithoutUsableRecordsChangesNothing) {
  CardList cards = {card("A", Status::Gone)};
  const CardList before = cards;
  // Neither record has a call. The stored card is Gone because a record that matched it would turn
  // it to Unknown.
  const InboxMerge m = merge_inbox_records(cards, parse_adif("<QSO_DATE:8>20240315<MODE:2>CW<EOR><NAME:3>Bob<EOR>"));
  EXPECT_EQ(cards, before);
  EXPECT_TRUE(m.new_keys.empty());
  EXPECT_TRUE(m.answer_keys.empty());
}

TEST(InboxMerge, UnconfirmedListAndChecks) {
  // A listed card becomes Unconfirmed from every state. For an unlisted one the start decides:
  // Unknown turns Confirmed at once, Confirmed and Gone stay, and Unconfirmed stays but has its
  // key returned. The check then makes it Confirmed if the key was answered and Gone if not.
  const struct {
    Status start;
    bool listed;      // in the service's list of cards still to confirm
    bool answered;    // found in the sync's other answers
    Status applied;   // after apply_unconfirmed_list
    bool checked;     // its key returned for a check
    Status resolved;  // after resolve_unconfirmed_checks
  } rows[] = {
      {Status::Unknown, true, true, Status::Unconfirmed, false, Status::Unconfirmed},
      {Status::Unknown, false, false, Status::Confirmed, false, Status::Confirmed},
      {Status::Unconfirmed, true, false, Status::Unconfirmed, false, Status::Unconfirmed},
      {Status::Unconfirmed, false, true, Status::Unconfirmed, true, Status::Confirmed},
      {Status::Unconfirmed, false, false, Status::Unconfirmed, true, Status::Gone},
      {Status::Confirmed, true, true, Status::Unconfirmed, false, Status::Unconfirmed},
      {Status::Confirmed, false, false, Status::Confirmed, false, Status::Confirmed},
      {Status::Gone, false, true, Status::Gone, false, Status::Gone},
      {Status::Gone, true, false, Status::Unconfirmed, false, Status::Unconfirmed},
  };
  CardList cards;
  KeySet listed;
  KeySet answered;
  // Filled in card order, so the order of the returned keys counts too: C3, then C4.
  std::vector<std::string> want_checked;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const std::string call = "C" + std::to_string(i);
    cards.push_back(card(call, rows[i].start));
    if (rows[i].listed) listed.insert(key(call));
    if (rows[i].answered) answered.insert(key(call));
    if (rows[i].checked) want_checked.push_back(key(call));
  }
  const CardList before = cards;

  std::vector<std::string> to_check = apply_unconfirmed_list(cards, listed);
  EXPECT_EQ(to_check, want_checked);
  for (std::size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(cards[i].confirm, rows[i].applied) << i;

  to_check.push_back(key("NOBODY"));  // a key no card has changes nothing
  resolve_unconfirmed_checks(cards, to_check, answered);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cards[i].confirm, rows[i].resolved);
    // Only the checked cards lose `sent_at`; only the confirmed ones also lose their note.
    EXPECT_EQ(cards[i].sent_at.has_value(), !rows[i].checked);
    EXPECT_EQ(cards[i].note.empty(), rows[i].checked && rows[i].resolved == Status::Confirmed);
    // Puts back the three fields that may change, so that a difference in any other field fails
    // the comparison.
    Card same = cards[i];
    same.confirm = before[i].confirm;
    same.sent_at = before[i].sent_at;
    same.note = before[i].note;
    EXPECT_EQ(same, before[i]);
  }
}

TEST(InboxMerge, FindCardByKeyTakesTheFirstFromAPosition) {
  const CardList cards = {card("A", Status::Unknown), card("B", Status::Unknown), card("A", Status::Gone)};
  EXPECT_EQ(find_card_by_key(cards, key("A")), 0u);
  // The search starts at the given position, but the result counts from the front of the list. A
  // start past the end finds nothing.
  EXPECT_EQ(find_card_by_key(cards, key("A"), 1), 2u);
  EXPECT_EQ(find_card_by_key(cards, key("B"), 2), std::nullopt);
  EXPECT_EQ(find_card_by_key(cards, key("A"), 9), std::nullopt);
  EXPECT_EQ(find_card_by_key(cards, "nothing"), std::nullopt);
  // The key map points at the later duplicate; a merge updates that one and appends nothing.
  CardList merged = cards;
  const InboxMerge m = merge_inbox_records(merged, parse_adif(record("A", "<APP_EQSL_AG:1>Y ")));
  EXPECT_TRUE(m.new_keys.empty());
  EXPECT_FALSE(merged[0].ag);
  EXPECT_TRUE(merged[2].ag);
  EXPECT_EQ(merged[2].confirm, Status::Unknown);
}

}  // namespace
}  // namespace quiravel
