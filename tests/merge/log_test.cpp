#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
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

// The rules as they read: a map of the whole log (the later of two entries with a key wins),
// then one contact at a time.
std::size_t plain_merge(LogList& log, const std::vector<Qso>& qsos, bool in_outbox) {
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < log.size(); ++i) index[qso_match_key(log[i].qso)] = i;
  std::size_t added = 0;
  for (const Qso& q : qsos) {
    const std::string key = qso_match_key(q);
    if (const auto it = index.find(key); it != index.end()) {
      LogEntry& e = log[it->second];
      e.in_outbox = e.in_outbox || in_outbox;
      if (e.qso.rst_sent.empty()) e.qso.rst_sent = q.rst_sent;
      if (e.qso.country.empty()) e.qso.country = q.country;
      if (e.qso.prop_mode.empty()) {
        e.qso.prop_mode = q.prop_mode;
        e.qso.sat_name = q.sat_name;
      }
      continue;
    }
    index[key] = log.size();
    log.push_back(LogEntry{q, in_outbox});
    ++added;
  }
  return added;
}

// Contacts drawn from a small set of calls, times, bands and modes, so that keys repeat inside
// the log, inside the contacts and between the two, with fields that are empty or not.
Qso drawn(std::mt19937& rng) {
  static const char* const calls[] = {"K1A", "DL2B", "JA3C", "I4D", "VK5E", "G6F", "F7G"};
  static const char* const modes[][2] = {{"SSB", "USB"}, {"SSB", "LSB"}, {"FT8", ""}, {"CW", ""}};
  static const char* const texts[] = {"", "", "59", "Italy", "SAT", "AO-91"};
  const auto pick = [&rng](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
  Qso q;
  q.call = calls[pick(std::size(calls))];
  q.when = make_date_time(2024, 3, 1 + static_cast<unsigned>(pick(20)), static_cast<unsigned>(pick(24)));
  q.band = pick(2) ? "20m" : "40m";
  const auto& m = modes[pick(std::size(modes))];
  q.mode = m[0];
  q.submode = m[1];
  q.rst_sent = texts[pick(3)];
  q.country = texts[pick(2) * 3];
  q.prop_mode = texts[pick(2) * 4];
  q.sat_name = texts[pick(2) * 5];
  return q;
}

// A log long enough to be read on several threads: the one-step and the two-step merge both
// give what the plain rules give, and the two-step one hands back the log it replaced.
TEST(LogMerge, LargeMergesFollowThePlainRules) {
  std::mt19937 rng(7);
  LogList log(70'000);
  for (LogEntry& e : log) {
    e.qso = drawn(rng);
    e.in_outbox = rng() % 2 == 0;
  }
  std::vector<Qso> contacts(10'000);
  for (Qso& q : contacts) q = drawn(rng);
  for (const bool in_outbox : {false, true}) {
    SCOPED_TRACE(in_outbox);
    LogList expected = log;
    const std::size_t expected_added = plain_merge(expected, contacts, in_outbox);

    AccountData one_step;
    one_step.log = log;
    EXPECT_EQ(merge_log_qsos(one_step, contacts, in_outbox), expected_added);
    EXPECT_TRUE(one_step.log == expected);

    // The lists of a large import, one after the other, merge as one list.
    AccountData from_batches;
    from_batches.log = log;
    QsoBatches batches(3);
    for (std::size_t i = 0; i < contacts.size(); ++i) batches[i * 3 / contacts.size()].push_back(contacts[i]);
    EXPECT_EQ(merge_log_qsos(from_batches, batches, in_outbox), expected_added);
    EXPECT_TRUE(from_batches.log == expected);

    LogList live = log;
    PreparedLogMerge prepared = prepare_log_merge(live, std::move(batches), in_outbox);
    EXPECT_TRUE(live == log);  // only read
    EXPECT_EQ(prepared.appended(), expected_added);
    const LogList old = apply_log_merge(live, std::move(prepared));
    EXPECT_TRUE(live == expected);
    EXPECT_TRUE(old == log);
  }
}

// When the log changed between the two steps, the contacts go through the one-step merge.
TEST(LogMerge, PreparedMergeGivesItsContactsBack) {
  const std::vector<Qso> contacts = {contact("A", "59"), contact("B"), contact("A", "", "Italy")};
  PreparedLogMerge prepared = prepare_log_merge({}, contacts, false);
  EXPECT_EQ(prepared.appended(), 2u);
  AccountData changed;
  changed.log = {{contact("B", "", "Malta"), true}};
  EXPECT_EQ(merge_log_qsos(changed, std::move(prepared).take_contacts(), false), 1u);
  ASSERT_EQ(changed.log.size(), 2u);
  EXPECT_EQ(changed.log[1].qso, contact("A", "59", "Italy"));
}

}  // namespace
}  // namespace quiravel
