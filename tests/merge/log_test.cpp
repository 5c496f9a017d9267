#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../adif/qso_print.hpp"
#include "merge/log.hpp"

namespace quiravel {
namespace {

Qso contact(std::string call, std::string rst_sent = "", std::string country = "", std::string prop_mode = "",
            std::string sat_name = "") {
  Qso q;
  q.call = std::move(call);
  q.when = make_date_time(2024, 3, 15, 14, 5);
  q.band = "2m";
  q.mode = "FM";
  q.rst_sent = std::move(rst_sent);
  q.country = std::move(country);
  q.prop_mode = std::move(prop_mode);
  q.sat_name = std::move(sat_name);
  return q;
}

TEST(LogMerge, KnownContactsFillOnlyEmptyFields) {
  const struct {
    const char* what;
    LogEntry entry;  // already in the log
    Qso incoming;
    bool in_outbox;  // the flag of the merge
    LogEntry after;
  } rows[] = {
      {"outbox read marks the entry", {contact("A"), false}, contact("A"), true, {contact("A"), true}},
      {"import keeps the mark", {contact("A"), true}, contact("A"), false, {contact("A"), true}},
      {"import leaves it unmarked", {contact("A"), false}, contact("A"), false, {contact("A"), false}},
      {"empty report and country filled",
       {contact("A"), false}, contact("A", "59", "Italy"), false, {contact("A", "59", "Italy"), false}},
      {"set report and country kept",
       {contact("A", "57", "Malta"), false}, contact("A", "59", "Italy"), false, {contact("A", "57", "Malta"), false}},
      {"propagation and satellite taken together",
       {contact("A", "", "", "", "X"), false}, contact("A", "", "", "SAT", "AO-91"), false,
       {contact("A", "", "", "SAT", "AO-91"), false}},
      {"satellite name replaced even by an empty one",
       {contact("A", "", "", "", "X"), false}, contact("A"), false, {contact("A"), false}},
      {"set propagation keeps its satellite",
       {contact("A", "", "", "SAT", "X"), false}, contact("A", "", "", "SAT", "Y"), false,
       {contact("A", "", "", "SAT", "X"), false}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    AccountData data;
    data.log = {row.entry};
    EXPECT_EQ(merge_log_qsos(data, {row.incoming}, row.in_outbox), 0u);
    ASSERT_EQ(data.log.size(), 1u);
    EXPECT_EQ(data.log[0], row.after);
  }
}

TEST(LogMerge, NewContactsAppendOncePerKey) {
  AccountData data;
  data.log = {{contact("A"), false}};
  Qso usb = contact("B", "", "", "", "");
  usb.mode = "SSB";
  usb.submode = "USB";
  Qso lsb = usb;  // same key: USB and LSB both read as SSB
  lsb.submode = "LSB";
  lsb.rst_sent = "59";
  EXPECT_EQ(merge_log_qsos(data, {usb, contact("C"), lsb, contact("A", "55")}, true), 2u);
  ASSERT_EQ(data.log.size(), 3u);
  EXPECT_EQ(data.log[1].qso.submode, "USB");  // the second only filled the empty report
  EXPECT_EQ(data.log[1].qso.rst_sent, "59");
  EXPECT_TRUE(data.log[1].in_outbox);
  EXPECT_EQ(data.log[2].qso.call, "C");
  EXPECT_EQ(data.log[0], (LogEntry{contact("A", "55"), true}));
}

TEST(LogMerge, RecordsSkipUnusableOnes) {
  AccountData data;
  const std::vector<AdifRecord> records = parse_adif(
      "<CALL:2>K1<QSO_DATE:8>20240315<TIME_ON:4>1405<BAND:2>2M<MODE:2>FM<EOR>"
      "<CALL:2>K2<EOR>"
      "<CALL:2>K1<QSO_DATE:8>20240315<TIME_ON:4>1405<BAND:2>2M<MODE:2>FM<RST_SENT:2>59<EOR>");
  EXPECT_EQ(merge_log_records(data, records, false), 1u);
  ASSERT_EQ(data.log.size(), 1u);
  EXPECT_EQ(data.log[0].qso, contact("K1", "59"));
  EXPECT_FALSE(data.log[0].in_outbox);
}

}  // namespace
}  // namespace quiravel
