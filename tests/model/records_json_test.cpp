/*
 * Fixes the JSON form of the account archive, the settings and the pacer state, both as exact text
 * and as what the reader accepts or refuses. Filled records are written, read back, compared and
 * written again, so a field lost in either direction shows up. Tables of good and bad texts set
 * the reading rules: unknown keys are skipped and missing ones keep their defaults, but a wrong
 * type or a repeated key fails the whole read. The last tests cover the limits on rules and the
 * text form of a filter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/json_writer.hpp"
#include "model/records_json.hpp"
#include "state_json_oracle.hpp"
#include "test_files/odd_path.hpp"

namespace quiravel {
namespace {

// Every text field gets its own value, so two fields swapped by the writer would show.
Qso full_qso() {
  Qso q;
  q.call = "IK2ABC/P";
  q.when = make_date_time(2025, 3, 1, 10, 20, 0);
  q.band = "20m";
  q.mode = "SSB";
  q.submode = "USB";
  q.prop_mode = "SAT";
  q.sat_name = "QO-100";
  q.rst_sent = "59";
  q.rst_rcvd = "57";
  // Quote, tab, control byte and backslash must be escaped in the output, while the slash and the
  // é are written as they are.
  q.msg = "Grazie \"Mario\"\t\x01 \\ / é";
  q.grid = "JN45";
  q.country = "Italy";
  return q;
}

AccountData full_account() {
  AccountData d;
  Card c;
  c.qso = full_qso();
  c.swl = true;
  c.ag = true;
  c.received = Date{std::chrono::year{2025}, std::chrono::month{3}, std::chrono::day{2}};
  c.confirm = Status::Unconfirmed;
  c.ignored = true;
  // Together with the two times below, this covers the lengths of a fraction: 120'000'000 ns is
  // written as .120, 123'456'000 as .123456 and 123'456'700 as .123456700. A whole second has no
  // fraction.
  c.sent_at = make_instant(2025, 3, 3, 8, 0, 1, 120'000'000);
  c.note = "già nel outbox";
  c.image = "/home/u/Cartoline eQSL/IK2ABC-P.jpg";
  c.image_error = "non disponibile";
  c.alt_mode = true;
  d.cards.push_back(c);
  d.log.push_back(LogEntry{full_qso(), true});
  d.queue = {"A|202503011020|20m|SSB", "B|197001010000||"};
  d.last_sync = make_instant(2025, 3, 4, 0, 0, 0, 123'456'000);
  d.last_outbox = make_instant(2025, 3, 4, 0, 0, 0, 123'456'700);
  return d;
}

TEST(RecordsJson, DefaultsAreWrittenExactly) {
  EXPECT_EQ(account_data_to_json(AccountData{}),
            R"({"cards":[],"log":[],"queue":[],"last_sync":null,"last_outbox":null})");
  EXPECT_EQ(pacer_to_json(Pacer{}), R"({"last":null,"log":[],"slow_until":null,"hold_until":null,"errors":0})");
  // Unlike the archive and the pacer, settings are indented over several lines. Spacing and key
  // order are part of the comparison.
  EXPECT_EQ(settings_to_json(Settings{}).value(), R"({
  "accounts": [],
  "active": 0,
  "rules": {
    "gap_secs": 12,
    "batch": 200,
    "every_hours": 3,
    "use_window": false,
    "from": 22,
    "to": 7
  },
  "auto_sync_hours": 12,
  "auto_queue": true,
  "remember": true,
  "paused": false,
  "images_dir": null,
  "auto": false,
  "keep_awake": true,
  "filter": {
    "bands": [],
    "modes": [],
    "countries": [],
    "sat_only": false,
    "status": 0,
    "oldest_first": false,
    "swl": 0
  },
  "language": ""
})");
}

TEST(RecordsJson, FullRecordIsWrittenExactly) {
  // One text serves both the card and the log entry, since a contact has the same form in each.
  const std::string qso =
      R"({"call":"IK2ABC/P","when":"2025-03-01T10:20:00","band":"20m","mode":"SSB","submode":"USB",)"
      R"("prop_mode":"SAT","sat_name":"QO-100","rst_sent":"59","rst_rcvd":"57",)"
      R"("msg":"Grazie \"Mario\"\t\u0001 \\ / é","grid":"JN45","country":"Italy"})";
  const std::string expected =
      R"({"cards":[{"qso":)" + qso +
      R"(,"swl":true,"ag":true,"received":"2025-03-02","confirm":"Unconfirmed","ignored":true,)"
      R"("sent_at":"2025-03-03T08:00:01.120Z","note":"già nel outbox",)"
      R"("image":"/home/u/Cartoline eQSL/IK2ABC-P.jpg","image_error":"non disponibile","alt_mode":true}],)"
      R"("log":[{"qso":)" + qso + R"(,"in_outbox":true}],)"
      R"("queue":["A|202503011020|20m|SSB","B|197001010000||"],)"
      R"("last_sync":"2025-03-04T00:00:00.123456Z","last_outbox":"2025-03-04T00:00:00.123456700Z"})";
  EXPECT_EQ(account_data_to_json(full_account()), expected);
}

// The archive written in pieces is the same text; a piece refused stops the writing.
TEST(RecordsJson, ArchiveInPiecesIsTheSameText) {
  AccountData d;
  for (int i = 0; i < 6000; ++i) {
    Card& c = d.cards.emplace_back();
    c.qso = full_qso();
    // The letter changes from card to card, so a piece lost, repeated or written out of order
    // changes the joined text.
    c.note = std::string(200, static_cast<char>('a' + i % 26));
    d.log.push_back(LogEntry{c.qso, true});
    d.queue.push_back("K" + std::to_string(i));
  }
  const std::string whole = account_data_to_json(d);
  // Guards the count of pieces below: a text that is too small could pass through in fewer than
  // three and prove nothing about the joins.
  ASSERT_GT(whole.size(), 3u << 20);
  std::string joined;
  std::size_t pieces = 0;
  EXPECT_TRUE(write_account_data_json(d, [&](std::string_view piece) {
    joined += piece;
    ++pieces;
    return true;
  }));
  EXPECT_EQ(joined, whole);
  EXPECT_GE(pieces, 3u);

  pieces = 0;
  // The count is already 1 when it is compared with 0, so the very first piece is refused. A final
  // count of 1 shows that the callback is not called again afterwards.
  EXPECT_FALSE(write_account_data_json(d, [&](std::string_view) { return ++pieces == 0; }));
  EXPECT_EQ(pieces, 1u);
}

TEST(RecordsJson, FilledSettingsAndPacerWriteReadWriteIdentically) {
  // Most values are the opposite of the defaults. A key that the reader missed would fall back to
  // its default and break the comparison.
  Settings s;
  s.accounts = {{"N0CALL", ""}, {"IK2ABC", "casa_"}};
  s.active = 1;
  s.rules = {15, 100, 2, true, 23, 6};
  s.auto_sync_hours = 0;
  s.auto_queue = false;
  s.remember = false;
  s.paused = true;
  s.images_dir = std::filesystem::path("/srv/Cartoline \\ eQSL");
  s.auto_download = true;
  s.keep_awake = false;
  s.filter.bands = {"40m", "20m"};
  s.filter.countries = {"Italy"};
  s.filter.sat_only = true;
  s.filter.status = 2;
  s.filter.oldest_first = true;
  s.filter.swl = 1;
  s.language = "es";
  const std::string text = settings_to_json(s).value();
  const auto back = settings_from_json(text);
  ASSERT_TRUE(back.has_value()) << back.error().what;
  EXPECT_EQ(*back, s);
  EXPECT_EQ(settings_to_json(*back).value(), text);
  // The path holds one backslash, which JSON doubles; the C++ literal doubles each of those again.
  EXPECT_NE(text.find("\"images_dir\": \"/srv/Cartoline \\\\ eQSL\""), std::string::npos);

  Pacer p;
  p.last = make_instant(2026, 1, 2, 3, 4, 5);
  // The extra nanosecond in the second time survives only if all nine digits are written and read.
  p.log = {make_instant(2026, 1, 2, 3, 4, 5), make_instant(2026, 1, 2, 3, 4, 17, 1)};
  p.slow_until = make_instant(2026, 1, 3);
  p.errors = 4;
  const std::string pt = pacer_to_json(p);
  // The pacer state is written without any blanks or line breaks, so even one space would fail
  // here.
  EXPECT_EQ(pt.find_first_of(" \n\t"), std::string::npos);
  const auto pb = pacer_from_json(pt);
  ASSERT_TRUE(pb.has_value());
  EXPECT_EQ(*pb, p);
  EXPECT_EQ(pacer_to_json(*pb), pt);

  const std::string at = account_data_to_json(full_account());
  const auto ab = account_data_from_json(at);
  ASSERT_TRUE(ab.has_value()) << ab.error().what;
  EXPECT_EQ(*ab, full_account());
  EXPECT_EQ(account_data_to_json(*ab), at);
}

// Writing settings can fail, which is why the result has to be checked. A folder that cannot be
// expressed as text makes the whole save fail instead of storing a different path.
TEST(RecordsJson, PathWithoutTextFormCannotBeSaved) {
  Settings s;
  s.images_dir = test_files::path_without_text_form();
  EXPECT_FALSE(settings_to_json(s).has_value());
}

TEST(RecordsJson, InvalidUtf8IsRepairedSoTheFileRereads) {
  AccountData d;
  // C3 is cut short by the bracket and F0 9F 98 by the end of the text; each becomes one U+FFFD
  // and the bracket stays. The reader refuses invalid UTF-8, so writing these bytes unrepaired
  // would make the whole archive unreadable.
  d.queue.push_back("bad\xC3(\xF0\x9F\x98");
  const std::string text = account_data_to_json(d);
  const auto back = account_data_from_json(text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->queue.front(), "bad\xEF\xBF\xBD(\xEF\xBF\xBD");
}

// Texts are checked in words of eight bytes and written in segments: every escape and every
// multi-byte character comes out the same wherever it falls in the text.
TEST(RecordsJson, TextsAreEscapedTheSameWhereverTheirBytesFall) {
  const struct {
    // Views carry their length, which the row with a zero byte needs: built from a plain literal,
    // it would be empty.
    std::string_view in, out;
  } pieces[] = {
      {"\"", "\\\""},
      {"\\", "\\\\"},
      {"\t", "\\t"},
      {"\x01", "\\u0001"},
      {"\x1f", "\\u001f"},
      {std::string_view("\0", 1), "\\u0000"},
      {"\x7f/", "\x7f/"},
      {"é", "é"},
      {"😀", "😀"},
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},  // U+FFFD itself
      {"\xC3(", "\xEF\xBF\xBD("},        // a character cut short
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
  };
  std::vector<std::size_t> before;
  // Offsets 0 to 17 place the piece at every position within an eight-byte word, twice over; the
  // second range places it just before, across and just after byte 4096.
  for (std::size_t k = 0; k <= 17; ++k) before.push_back(k);
  for (std::size_t k = 4088; k <= 4100; ++k) before.push_back(k);
  for (const auto& piece : pieces) {
    for (const std::size_t k : before) {
      // With 0 the piece ends the text, so a cut-short character meets the end; with 5 it is
      // followed by ordinary letters.
      for (const std::size_t after : {0u, 5u}) {
        const std::string in = std::string(k, 'a') + std::string(piece.in) + std::string(after, 'b');
        // The leading x shows that the string is appended to what is already there.
        std::string out = "x";
        JsonWriter::append_string(out, in);
        EXPECT_EQ(out, "x\"" + std::string(k, 'a') + std::string(piece.out) + std::string(after, 'b') + "\"")
            << piece.out << " after " << k;
      }
    }
  }
}

struct Case {
  const char* name;
  std::string text;
  // GoogleTest finds this by overload and prints the name instead of the raw text, which may hold
  // control bytes or invalid UTF-8.
  friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class ArchiveMustFail : public testing::TestWithParam<Case> {};

TEST_P(ArchiveMustFail, WholeReadFails) {
  EXPECT_FALSE(account_data_from_json(GetParam().text).has_value());
  EXPECT_TRUE(same_as_oracle(GetParam().text));
}

// One bad value anywhere fails the whole read instead of being dropped. A repeated key fails even
// when both values are null, and null is no substitute for a text or a card. The 200 nested arrays
// sit under an unknown key, so the depth limit holds for skipped values too. The case names become
// test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ArchiveMustFail,
    testing::Values(
        Case{"empty", ""},
        Case{"only_space", "  \n"},
        Case{"bom", "\xEF\xBB\xBF{}"},
        Case{"trailing_garbage", "{} x"},
        Case{"two_values", "{}{}"},
        Case{"null_root", "null"},
        Case{"array_root", "[]"},
        Case{"repeated_key", R"({"queue":[],"queue":[]})"},
        Case{"repeated_after_null", R"({"last_sync":null,"last_sync":null})"},
        Case{"repeated_inner_key", R"({"cards":[{"swl":true,"swl":true}]})"},
        Case{"null_text", R"({"cards":[{"note":null}]})"},
        Case{"number_for_bool", R"({"cards":[{"swl":1}]})"},
        Case{"lowercase_status", R"({"cards":[{"confirm":"gone"}]})"},
        Case{"unknown_status", R"({"cards":[{"confirm":"Lost"}]})"},
        Case{"empty_received", R"({"cards":[{"received":""}]})"},
        Case{"bad_date", R"({"cards":[{"received":"2025-02-30"}]})"},
        Case{"time_without_seconds", R"({"cards":[{"qso":{"when":"2025-03-01T10:20"}}]})"},
        Case{"time_with_zone", R"({"cards":[{"qso":{"when":"2025-03-01T10:20:00Z"}}]})"},
        Case{"instant_without_zone", R"({"last_sync":"2025-03-01T10:20:00"})"},
        Case{"null_card", R"({"cards":[null]})"},
        Case{"queue_not_array", R"({"queue":"x"})"},
        Case{"queue_number", R"({"queue":[1]})"},
        Case{"comment", "{/* */}"},
        Case{"trailing_comma", R"({"queue":[],})"},
        Case{"raw_control_char", "{\"queue\":[\"a\tb\"]}"},
        Case{"lone_surrogate", R"({"queue":["\ud800"]})"},
        Case{"invalid_utf8", "{\"queue\":[\"\xC3\"]}"},
        Case{"too_deep", "{\"x\":" + std::string(200, '[') + std::string(200, ']') + "}"}),
    [](const testing::TestParamInfo<Case>& param_info) { return std::string(param_info.param.name); });

TEST(RecordsJson, AcceptedArchiveVariants) {
  struct Accepted {
    std::string text;
    // The checks capture nothing, so each lambda converts to a plain function pointer.
    void (*check)(const AccountData&);
  };
  const Accepted cases[] = {
      {"{}", [](const AccountData& d) { EXPECT_EQ(d, AccountData{}); }},
      {" \t\r\n{} \r\n\t ", [](const AccountData& d) { EXPECT_EQ(d, AccountData{}); }},
      {R"({"cards":[{}]})",
       [](const AccountData& d) {
         ASSERT_EQ(d.cards.size(), 1u);
         EXPECT_EQ(d.cards[0].confirm, Status::Unknown);
         EXPECT_EQ(format_date_time(d.cards[0].qso.when), "1970-01-01T00:00:00");
       }},
      {R"({"extra":{"a":[1,2,{"b":null}]},"cards":[{"Swl":1,"x":[],"image":null}],"y":-3.5e2})",
       [](const AccountData& d) {
         // Swl with a capital is an unknown key and is skipped. Read as swl, its number would have
         // failed the whole text.
         ASSERT_EQ(d.cards.size(), 1u);
         EXPECT_FALSE(d.cards[0].image.has_value());
       }},
      {R"({"cards":[{"sent_at":"2025-03-01T12:20:30+02:00"}]})",
       [](const AccountData& d) {
         // The offset is taken off and the time kept in UTC: 12:20:30 at +02:00 is 10:20:30Z.
         EXPECT_EQ(format_instant(*d.cards[0].sent_at), "2025-03-01T10:20:30Z");
       }},
      {R"({"cards":[{"qso":{"when":"2025-03-01T10:20:00.5"}}]})",
       [](const AccountData& d) {
         EXPECT_EQ(format_date_time(d.cards[0].qso.when), "2025-03-01T10:20:00.500");
       }},
      {R"({"last_sync":"2025-03-01t10:20:30.000000001z","last_outbox":"0001-01-01 00:00:00-00:30"})",
       [](const AccountData& d) {
         EXPECT_EQ(format_instant(*d.last_sync), "2025-03-01T10:20:30.000000001Z");
         // A negative offset is added: midnight at -00:30 is 00:30 UTC. A space is accepted in
         // place of the T.
         EXPECT_EQ(format_instant(*d.last_outbox), "0001-01-01T00:30:00Z");
       }},
      {R"({"last_sync":"2025-03-01T10:20:00.1234567890Z"})",
       [](const AccountData& d) {
         EXPECT_EQ(format_instant(*d.last_sync), "2025-03-01T10:20:00.123456789Z");
       }},
      {R"({"queue":["b","a","b"]})",
       [](const AccountData& d) {
         // The queue is a list, not a set: order and repeats survive.
         EXPECT_EQ(d.queue, (KeyQueue{"b", "a", "b"}));
       }},
  };
  for (const auto& c : cases) {
    // A failure inside a check does not know its row, so the trace adds the text being read.
    SCOPED_TRACE(c.text);
    const auto r = account_data_from_json(c.text);
    ASSERT_TRUE(r.has_value()) << r.error().what;
    c.check(*r);
    EXPECT_TRUE(same_as_oracle(c.text));
  }
}

TEST(RecordsJson, SettingsReadingRules) {
  const auto empty = settings_from_json("{}");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(*empty, Settings{});
  // These three default to true, so a missing key must not be read as false.
  EXPECT_TRUE(empty->remember && empty->auto_queue && empty->keep_awake);

  const auto batch = settings_from_json(R"({"rules":{"batch":500}})");
  ASSERT_TRUE(batch.has_value());
  // A batch of 500 is no reading error. The limit is applied by clamp_rules, which brings it down
  // to 300, while the rules left out keep their defaults.
  EXPECT_EQ(clamp_rules(batch->rules), (Rules{12, 300, 3, false, 22, 7}));

  const auto bands = settings_from_json(R"({"filter":{"bands":["40m","20m","40m"]}})");
  ASSERT_TRUE(bands.has_value());
  // Bands form a set, unlike the queue: the second 40m disappears and the output is sorted, 20m
  // first.
  EXPECT_EQ(bands->filter.bands.size(), 2u);
  EXPECT_NE(settings_to_json(*bands)->find("\"bands\": [\n      \"20m\",\n      \"40m\"\n    ]"), std::string::npos);

  // These are the largest 64-bit and 32-bit unsigned values; one more in auto_sync_hours fails
  // below. There are no accounts here, so reading does not check active against the list.
  const auto big = settings_from_json(R"({"active":18446744073709551615,"auto_sync_hours":4294967295})");
  ASSERT_TRUE(big.has_value());
  EXPECT_EQ(big->auto_sync_hours, 4294967295u);

  // Whole numbers must be written as such: 1.0 and 1e1 fail even though their values are whole.
  // Values outside a field's range are refused, not wrapped, and null does not mean the default.
  for (const char* bad : {R"({"filter":{"status":256}})", R"({"active":-1})", R"({"active":1.0})",
                          R"({"auto_sync_hours":4294967296})", R"({"remember":null})", R"({"remember":1})",
                          R"({"rules":{"gap_secs":true}})", R"({"rules":{"gap_secs":1e1}})",
                          R"({"accounts":[{"call":"A"},null]})", R"({"filter":{"bands":[1]}})",
                          R"({"filter":{"swl":-1}})", R"({"language":null})"}) {
    EXPECT_FALSE(settings_from_json(bad).has_value()) << bad;
    EXPECT_TRUE(same_as_oracle(bad));
  }
  // The images folder is optional, so null is a proper value here, unlike for language above.
  EXPECT_TRUE(settings_from_json(R"({"images_dir":null})").has_value());
  EXPECT_FALSE(pacer_from_json(R"({"errors":-1})").has_value());
  EXPECT_FALSE(pacer_from_json(R"({"log":[null]})").has_value());
}

// The first three values are cut to 11-60, 20-300 and 1-24. The two hours wrap around the day
// instead: 24 becomes 0, 31 becomes 7, and 4294967295 leaves 15 after division by 24.
TEST(RecordsJson, ClampRulesTable) {
  struct Row {
    Rules in;
    Rules out;
  };
  const Row rows[] = {
      {{0, 19, 0, true, 24, 31}, {11, 20, 1, true, 0, 7}},
      {{11, 20, 1, false, 0, 0}, {11, 20, 1, false, 0, 0}},
      {{61, 301, 25, false, 23, 23}, {60, 300, 24, false, 23, 23}},
      {{4294967295u, 4294967295u, 4294967295u, false, 4294967295u, 48}, {60, 300, 24, false, 15, 0}},
  };
  for (const auto& r : rows) EXPECT_EQ(clamp_rules(r.in), r.out);
}

TEST(RecordsJson, FilterTextChangesWithEveryField) {
  const Filter base;
  // One variant for each of the seven filter fields; a new field needs its own here.
  std::vector<Filter> variants(7, base);
  variants[0].bands = {"20m"};
  variants[1].modes = {"FT8"};
  variants[2].countries = {"Italy"};
  variants[3].sat_only = true;
  variants[4].status = 1;
  variants[5].oldest_first = true;
  variants[6].swl = 2;
  for (const auto& v : variants) EXPECT_NE(filter_text(v), filter_text(base));
  // The same 20m stored under modes instead of bands must give another text, so the text has to
  // tell which list a value belongs to.
  Filter moved;
  moved.modes = {"20m"};
  EXPECT_NE(filter_text(moved), filter_text(variants[0]));
}

}  // namespace
}  // namespace quiravel
