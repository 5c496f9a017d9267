// The streaming reader of the state files against the reader it replaced (simdjson's DOM, kept
// as the oracle in tests/support): on every text, both read it or both refuse it, and what they
// read is the same. The texts: the fuzz target's seed corpus, the program's own written forms,
// the places where a reader that checks only what it reads could go wrong, and every cut and
// one-byte change of the seeds.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "state_json_oracle.hpp"

namespace quiravel {
namespace {

std::vector<std::string> seed_corpus() {
  std::vector<std::string> texts;
  for (const auto& entry : std::filesystem::directory_iterator(QUIRAVEL_FUZZ_CORPUS)) {
    texts.push_back(read_whole_file(entry.path()).value());
  }
  return texts;
}

std::string nested(int levels, std::string_view open, std::string_view inner, std::string_view close) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += open;
  s += inner;
  for (int i = 0; i < levels; ++i) s += close;
  return s;
}

TEST(StateJsonOracle, TheSeedCorpusAndTheWrittenForms) {
  std::vector<std::string> texts = seed_corpus();
  ASSERT_GE(texts.size(), 4u);
  AccountData d;
  Card& c = d.cards.emplace_back();
  c.qso.call = "IK2ABC/P";
  c.qso.msg = "\"Mario\"\t\x01 \\ / é 😀";
  c.received = Date{std::chrono::year{2025}, std::chrono::month{3}, std::chrono::day{2}};
  c.sent_at = make_instant(2025, 3, 3, 8, 0, 1, 120'000'000);
  c.image = "/home/u/Cartoline eQSL/IK2ABC-P.jpg";
  d.log.push_back(LogEntry{c.qso, true});
  d.queue.push_back("IK2ABC/P|202503011020|20m|SSB");
  d.last_outbox = make_instant(2025, 3, 4);
  texts.push_back(account_data_to_json(d));
  Settings s;
  s.accounts = {{"N0CALL", "casa"}};
  s.filter.bands = {"20m", "40m"};
  s.images_dir = std::filesystem::path("/srv/cartoline");
  texts.push_back(settings_to_json(s).value());
  Pacer p;
  p.log = {make_instant(2026, 1, 2, 3, 4, 5)};
  texts.push_back(pacer_to_json(p));
  for (const auto& t : texts) EXPECT_TRUE(same_as_oracle(t));
}

// What a streaming reader skips or takes from the input as it stands, where the full parse
// checks everything: the values of keys no record has, keys with escapes, numbers, atoms,
// nesting, what comes after the value.
TEST(StateJsonOracle, PlacesWhereOnlyAFullCheckSees) {
  const std::vector<std::string> texts = {
      // Values of unknown keys, well-formed or not.
      R"({"x":-0,"cards":[]})", R"({"x":01})", R"({"x":1.})", R"({"x":.5})", R"({"x":-})", R"({"x":1e})",
      R"({"x":1e400})", R"({"x":1e-400})", R"({"x":18446744073709551615})", R"({"x":18446744073709551616})",
      R"({"x":-9223372036854775809})", R"({"x":123456789012345678901234567890})", R"({"x":tru})", R"({"x":truex})",
      R"({"x":nul})", R"({"x":nulll})", R"({"x":falsey})", R"({"x":[1,]})", R"({"x":[1 2]})", R"({"x":[1}})",
      R"({"x":{"a":1]})", R"({"x":{"a" 1}})", R"({"x":{"a":}})", R"({"x":{1:2}})", R"({"x":"\x"})",
      R"({"x":"\u12"})", R"({"x":"\ud800"})", R"({"x":"\ud800\udc00"})", R"({"x":{"\q":1}})",
      R"({"x":{"a":1,"a":2}})", R"({"x":[[],{},[{}],{"":[]}]})", R"({"x":"a\"b"})",
      // Keys and texts with escapes, and keys that only look alike.
      R"({"\u0063ards":[]})", R"({"cards":[],"c\u0061rds":[]})", R"({"queue":["a\/b","\u00e9\n"]})",
      R"({"queue":["\u0000"]})", R"({"Cards":[]})", R"({"cards ":[]})", R"({"queue":["a"],"queue ":1})",
      // Records: kinds, nulls, repeats, numbers where unsigned integers belong.
      R"({"cards":[{"qso":{"call":"A","call":"B"}}]})", R"({"cards":[{"qso":null}]})", R"({"cards":[{"qso":[]}]})",
      R"({"log":[{"in_outbox":null}]})", R"({"log":[{"qso":{},"in_outbox":true,"x":{"qso":1}}]})",
      R"({"active":-0})", R"({"active":0.0})", R"({"active":1E0})", R"({"active":"1"})", R"({"errors":-0})",
      R"({"errors":4294967296})", R"({"errors":4294967295})", R"({"rules":{"from":23,"to":-0}})",
      R"({"filter":{"bands":["b","a","b"],"status":2}})", R"({"filter":{"bands":null}})",
      R"({"last":null,"log":[],"log":[]})", R"({"images_dir":"C:\\Dati"})",
      // The text around the value.
      "\xEF\xBB\xBF{}", "{} x", "{}}", "{}{}", "{} \n", " {}", "{", "}", "", " ", "[]", "null", "0", "\"{}\"",
      "{\"queue\":[\"a\tb\"]}", "{\"queue\":[\"\xC3\"]}", "{\"queue\":[\"\xED\xA0\x80\"]}", "{\f}", "{\v}",
      "{\"x\":1} ", "{\"x\":[1,2]", "{\"x\":{\"y\":1}", "{\"x\":\"}", "{\"cards\":[{}]} ]",
      // Nesting around the parser's limit, with empty and filled innermost containers.
      "{\"x\":" + nested(125, "[", "", "]") + "}", "{\"x\":" + nested(126, "[", "", "]") + "}",
      "{\"x\":" + nested(127, "[", "", "]") + "}", "{\"x\":" + nested(128, "[", "", "]") + "}",
      "{\"x\":" + nested(125, "[", "1", "]") + "}", "{\"x\":" + nested(126, "[", "1", "]") + "}",
      "{\"x\":" + nested(127, "[", "1", "]") + "}", "{\"x\":" + nested(125, "{\"a\":", "1", "}") + "}",
      "{\"x\":" + nested(126, "{\"a\":", "1", "}") + "}", "{\"x\":" + nested(126, "{\"a\":", "{}", "}") + "}",
      "{\"cards\":[{\"qso\":{\"x\":" + nested(123, "[", "1", "]") + "}}]}",
      "{\"cards\":[{\"qso\":{\"x\":" + nested(124, "[", "1", "]") + "}}]}",
      "{\"filter\":{\"x\":" + nested(125, "[", "1", "]") + "}}",
      "{\"filter\":{\"x\":" + nested(126, "[", "1", "]") + "}}",
  };
  for (const auto& t : texts) EXPECT_TRUE(same_as_oracle(t));
}

// Every cut of the seeds, and every one of their bytes deleted or replaced by one that JSON
// gives a meaning to.
TEST(StateJsonOracle, EveryCutAndOneByteChangeOfTheSeeds) {
  std::string replacements = "{}[],:\"\\0-e. nt\x01\x80";
  replacements.push_back('\0');
  for (const std::string& seed : seed_corpus()) {
    for (std::size_t i = 0; i <= seed.size(); ++i) {
      ASSERT_TRUE(same_as_oracle(seed.substr(0, i)));
      if (i == seed.size()) break;
      ASSERT_TRUE(same_as_oracle(seed.substr(0, i) + seed.substr(i + 1)));
      for (const char r : replacements) {
        std::string changed = seed;
        changed[i] = r;
        ASSERT_TRUE(same_as_oracle(changed));
      }
    }
  }
}

}  // namespace
}  // namespace quiravel
