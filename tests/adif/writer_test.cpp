/*
 * Pins the ADIF text byte for byte for each destination, then feeds random contacts through the
 * writer and back through the reader. The uploads, the two card pages and the log share one header
 * and one record layout, and differ in which rows they take and which trailing field they add. Row
 * lists may hold stale indexes, and a key set narrows the log to ticked rows, with an empty set
 * standing for no narrowing. The round trip relies on values already in the reader's normal form,
 * since the writer changes some of what it is given.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "adif/convert.hpp"
#include "qso_print.hpp"
#include "adif/writer.hpp"
#include "model/keys.hpp"

namespace quiravel {
namespace {

// Each expected text starts with this header, even when no contact follows it.
const std::string header = "Esportazione QSO\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:8>Quiravel <EOH>\r\n";

Qso contact(std::string call, std::string band, std::string mode) {
  Qso q;
  q.call = std::move(call);
  q.when = make_date_time(2024, 3, 15, 14, 5, 40);
  q.band = std::move(band);
  q.mode = std::move(mode);
  return q;
}

TEST(AdifWriter, GoldenBytes) {
  Qso plain = contact("N0CALL", "20m", "FT8");
  plain.grid = "JN45";  // grid and country are never written
  plain.country = "Italy";

  // The literal is split because B, 1, C and D are hex digits and would otherwise be read as part
  // of the \x80 escape. The line break in the mode is two characters and so becomes two question
  // marks.
  Qso full = contact("\xC3\x80" "B1CD", "2m", "FM\r\n");  // À: one character, one "?"
  full.submode = "C4FM";
  full.prop_mode = "SAT\n";
  full.sat_name = "AO-91";
  full.rst_sent = "59";
  full.rst_rcvd = "57";
  full.msg = "Ciao\r\nbye";
  // A one-digit year checks the zero padding: year 7 is written as 0007 and 03:04 as 0304.
  full.when = make_date_time(7, 1, 2, 3, 4);

  const std::string plain_line =
      "<CALL:6>N0CALL <QSO_DATE:8>20240315 <TIME_ON:4>1405 <BAND:3>20M <MODE:3>FT8 <EOR>\r\n";
  // Lengths count the text as written: the call is six bytes going in, but ?B1CD has five, so the
  // tag says 5.
  const std::string full_head =
      "<CALL:5>?B1CD <QSO_DATE:8>00070102 <TIME_ON:4>0304 <BAND:2>2M <MODE:4>FM?? <SUBMODE:4>C4FM "
      "<PROP_MODE:4>SAT? <SAT_NAME:5>AO-91 <RST_SENT:2>59 <RST_RCVD:2>57 ";

  const std::vector<Qso> batch = {plain, full};
  // The upload adds the nickname to each record and leaves the message out, although the second
  // contact has one. The seven bytes of the nickname come out as six characters.
  EXPECT_EQ(write_adif_for_upload(batch, "Casa \xC3\xA8"),
            header + "<CALL:6>N0CALL <QSO_DATE:8>20240315 <TIME_ON:4>1405 <BAND:3>20M <MODE:3>FT8 "
                     "<APP_EQSL_QTH_NICKNAME:6>Casa ? <EOR>\r\n" +
                full_head + "<APP_EQSL_QTH_NICKNAME:6>Casa ? <EOR>\r\n");
  // An empty nickname drops the whole field instead of writing one of length 0.
  EXPECT_EQ(write_adif_for_upload(std::vector<Qso>{plain}, ""), header + plain_line);
  EXPECT_EQ(write_adif_for_upload({}, "x"), header);

  CardList cards(2);
  cards[0].qso = plain;
  cards[1].qso = full;
  // Records come out in the order of this list, not of the storage, and 7 is skipped because there
  // are just two entries.
  const std::vector<std::size_t> rows = {1, 7, 0};
  const std::string export_text = header + full_head + "<QSLMSG:9>Ciao??bye <EOR>\r\n" + plain_line;
  EXPECT_EQ(write_adif_for_card_page(cards, rows), export_text);
  EXPECT_EQ(write_adif_for_swl_page(cards, rows), export_text);

  LogList log = {{plain, false}, {full, true}};
  EXPECT_EQ(write_adif_for_log(log, rows, {}), export_text);
  // A set with keys filters the rows. One that matches nothing leaves the header alone, and does
  // not fall back to all rows as the empty set does.
  EXPECT_EQ(write_adif_for_log(log, rows, KeySet{qso_match_key(plain)}), header + plain_line);
  EXPECT_EQ(write_adif_for_log(log, rows, KeySet{"no such key"}), header);
}

// With no keys a row is chosen if it exists, and index 2 is the first one past the end. With keys
// the row's own key must be in the set as well.
TEST(AdifWriter, LogRowChosen) {
  const LogList log = {{contact("A", "20m", "CW"), false}, {contact("B", "40m", "CW"), false}};
  const KeySet none;
  const KeySet only_b{qso_match_key(log[1].qso)};
  EXPECT_TRUE(is_log_row_chosen(none, log, 0));
  EXPECT_FALSE(is_log_row_chosen(none, log, 2));
  EXPECT_FALSE(is_log_row_chosen(only_b, log, 0));
  EXPECT_TRUE(is_log_row_chosen(only_b, log, 1));
  EXPECT_FALSE(is_log_row_chosen(only_b, log, 5));
}

// Contacts in the form the reader produces survive a write and a read unchanged.
TEST(AdifWriter, RoundTrip) {
  // The fixed seed repeats the same contacts from run to run, so a failing index can be looked at
  // again.
  std::mt19937 rng(20240315);
  const auto pick = [&rng](std::string_view alphabet, std::size_t max_len, bool may_be_empty) {
    std::uniform_int_distribution<std::size_t> len(may_be_empty ? 0 : 1, max_len);
    std::uniform_int_distribution<std::size_t> at(0, alphabet.size() - 1);
    std::string s(len(rng), ' ');
    for (char& c : s) c = alphabet[at(rng)];
    // The reader trims values, so a normalised value neither begins nor ends with a space.
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (!may_be_empty && s.empty()) s = "X";
    return s;
  };
  std::string printable;
  // Control characters stay out because the writer turns them into question marks, which would not
  // read back as the same value.
  for (char c = 0x20; c < 0x7F; ++c) printable.push_back(c);
  std::string no_lower;
  for (const char c : printable) {
    if (c < 'a' || c > 'z') no_lower.push_back(c);
  }
  std::string no_upper;
  for (const char c : printable) {
    if (c < 'A' || c > 'Z') no_upper.push_back(c);
  }

  CardList cards(300);
  std::vector<std::size_t> rows;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    Qso& q = cards[i].qso;
    q.call = pick(no_lower, 12, false);
    // Days stop at 28 so that each date exists in any month. No seconds are given, since the
    // written time holds hours and minutes.
    q.when = make_date_time(std::uniform_int_distribution<int>(0, 9999)(rng), std::uniform_int_distribution<unsigned>(1, 12)(rng),
                            std::uniform_int_distribution<unsigned>(1, 28)(rng), std::uniform_int_distribution<unsigned>(0, 23)(rng),
                            std::uniform_int_distribution<unsigned>(0, 59)(rng));
    // The writer puts bands in capitals, 20m as 20M, and the reader's form is lower case, so a
    // capital here would not survive.
    q.band = pick(no_upper, 6, false);
    q.mode = pick(no_lower, 8, true);
    q.submode = pick(no_lower, 8, true);
    q.prop_mode = pick(no_lower, 5, true);
    q.sat_name = pick(printable, 10, true);
    q.rst_sent = pick(printable, 4, true);
    q.rst_rcvd = pick(printable, 4, true);
    q.msg = pick(printable, 60, true);
    rows.push_back(i);
  }
  // The card page writer is used because, unlike the upload, it also writes the message. Grid and
  // country stay empty, as they are not written.
  const std::vector<Qso> back = read_adif_qsos(write_adif_for_card_page(cards, rows));
  // This has to stop the test on a mismatch, because the loop below indexes both lists.
  ASSERT_EQ(back.size(), cards.size());
  for (std::size_t i = 0; i < cards.size(); ++i) EXPECT_EQ(back[i], cards[i].qso) << i;
}

}  // namespace
}  // namespace quiravel
