#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "country/country_table.hpp"
#include "model/text.hpp"

namespace quiravel {
namespace {

std::string read_bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

Card card_with(std::string call, std::string own_country = "own") {
  Card c;
  c.qso.call = std::move(call);
  c.qso.country = std::move(own_country);
  return c;
}

std::string country_of(const CountryTable* table, const std::string& call, const CallCountryMap& log = {}) {
  std::string scratch;
  return std::string(card_country(card_with(call), table, log, scratch));
}

class MiniTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    table_ = new CountryTable(
        parse_country_file(decode_country_file(read_bytes(QUIRAVEL_TEST_DATA "/country/mini.dat"))));
  }
  static void TearDownTestSuite() { delete table_; }
  static const CountryTable* table_;
};
const CountryTable* MiniTable::table_ = nullptr;

TEST_F(MiniTable, KeepsUsableRecordsInFileOrder) {
  // The header with seven fields, the empty name and the record without a line feed add
  // nothing, and the exact calls of later entities still name the right entity.
  EXPECT_EQ(table_->names,
            (std::vector<std::string>{"Fed. Rep. of Germany", "Spain", "Canary Islands", "United States", "Hawaii",
                                      "Alaska", "Myanmar", "Asiatic Turkey", "European Turkey", "Late Germany",
                                      "Ålandsöarna", "Last Land"}));
  EXPECT_EQ(table_->max_prefix_len, 4u);  // "OHØ"; the header's "*TA1" does not count
  EXPECT_TRUE(table_->calls.count("N0CALL/4"));
  EXPECT_TRUE(table_->calls.count("W1AW"));
  EXPECT_FALSE(table_->prefixes.count("KL7"));
  EXPECT_FALSE(table_->prefixes.count("QQ"));
}

TEST_F(MiniTable, CallsGetTheirCountries) {
  const struct {
    const char* call;
    const char* country;
  } cases[] = {
      {"DL1ABC", "Fed. Rep. of Germany"},      // primary prefix of a later entity stays with the first
      {" dj2xyz\t", "Fed. Rep. of Germany"},   // lower-case alias between spaces; call trimmed
      {"DR5X", "Late Germany"},                // a prefix listed twice belongs to the later entity
      {"DL0ABC/LH", "Fed. Rep. of Germany"},   // exact call
      {"EA1A", "Spain"},
      {"EA8URE", "Canary Islands"},            // exact call with its overrides removed
      {"ea8/n0call", "Canary Islands"},        // the shorter part
      {"N0CALL/EA8", "Canary Islands"},
      {"N0CALL/P", "United States"},
      {"N0CALL/QRP", "United States"},
      {"N0CALL/7", "United States"},
      {"N0CALL/", "United States"},
      {"n0call/4", "Hawaii"},                  // exact call beats the prefix N
      {"N0CALL/KH6/P", "Hawaii"},              // only the first two parts count
      {"N0XYZ/KH6", "Hawaii"},
      {"AB1C/XY2Z", "United States"},          // equal lengths: the first part
      {"XY2Z/AB1C", "Myanmar"},
      {"K1ABC/P", "Alaska"},                   // exact call found through the base
      {"W1AW", "Alaska"},                      // exact call written with a tilde note
      {"W1AX", "United States"},
      {"KL7AA", "Alaska"},                     // "~KL7~" is a note, not a prefix
      {"TA1AB", "European Turkey"},            // "*TA1" entered as TA1
      {"TC0X", "European Turkey"},
      {"TC1X", "Asiatic Turkey"},
      {"OHØ1A", "Ålandsöarna"},
      {"oh0x", "Ålandsöarna"},
      {"ZZ9Z", "Last Land"},                   // the text after the last ";" is a record
      {"QQ1", "own"},                          // entities that were skipped
      {"QS1", "own"},
      {"QR1", "own"},
      {"/EA8", "own"},                         // empty base
      {"", "own"},
      {"  ", "own"},
  };
  for (const auto& c : cases) EXPECT_EQ(country_of(table_, c.call), c.country) << c.call;
}

TEST(CountryFile, ReadsOddInput) {
  const auto names_of = [](std::string_view text) { return parse_country_file(text).names; };
  EXPECT_EQ(names_of("\xEF\xBB\xBFLand: 1: 2: 3: 4: 5: 6: LL:\n LL;"), std::vector<std::string>{"Land"});
  EXPECT_EQ(names_of("La\xFFnd: 1: 2: 3: 4: 5: 6: LL:\n LL;"), std::vector<std::string>{"La\xEF\xBF\xBDnd"});
  EXPECT_TRUE(names_of("").empty());
  EXPECT_TRUE(names_of(";;;\n;").empty());

  // A closing bracket without an opening one does not hide what follows.
  const CountryTable t = parse_country_file("Land: 1: 2: 3: 4: 5: 6: LL:\n )AB(9), (4) ;");
  EXPECT_TRUE(t.prefixes.count("AB"));
  EXPECT_EQ(t.prefixes.size(), 2u);  // LL and AB; "(4)" adds nothing
}

TEST(CountryFile, NeverLooksUpAnEmptyCall) {
  const CountryTable t = parse_country_file("Land: 1: 2: 3: 4: 5: 6: LL:\n LL, =;");
  ASSERT_TRUE(t.calls.count(""));
  CallCountryMap log{{"", "from log"}};
  EXPECT_EQ(country_of(&t, "", log), "own");
  EXPECT_EQ(country_of(&t, " ", log), "own");
}

TEST(CountryFile, IndexesPastSixteenBits) {
  std::string text;
  for (int i = 0; i < 70000; ++i) {
    text += "E" + std::to_string(i) + ": 1: 2: 3: 4: 5: 6: P" + std::to_string(i) + ":\n =C" + std::to_string(i) + ";\n";
  }
  const CountryTable t = parse_country_file(text);
  ASSERT_EQ(t.names.size(), 70000u);
  EXPECT_EQ(country_of(&t, "C69999"), "E69999");
  EXPECT_EQ(country_of(&t, "C65536"), "E65536");
}

TEST(CountryLookup, FallsBackToTheLogAndThenTheCard) {
  LogList log(5);
  log[0].qso.call = "I2ABC";
  log[0].qso.country = "Italy";
  log[1].qso.call = "I2ABC";
  log[1].qso.country = "Vatican";
  log[2].qso.call = "I2ABC";  // no country: does not replace the one before
  log[3].qso.call = " i2abc";
  log[3].qso.country = "Elsewhere";  // another call as stored
  log[4].qso.call = "DL1X";
  log[4].qso.country = "Log Germany";
  const CallCountryMap map = log_call_countries(log);
  const CountryTable table = parse_country_file("Fed. Rep. of Germany: 1: 2: 3: 4: 5: 6: DL:\n DL;");

  const CardList cards = {card_with("I2ABC"), card_with("I3XYZ"), card_with("DL1X"), card_with("i2abc", "")};
  EXPECT_EQ(lookup_card_countries(cards, nullptr, map),
            (std::vector<std::string>{"Vatican", "own", "Log Germany", ""}));
  EXPECT_EQ(lookup_card_countries(cards, &table, map),
            (std::vector<std::string>{"Vatican", "own", "Fed. Rep. of Germany", ""}));
}

// A large log is mapped in stretches on separate threads; the answer is still that of the last
// entry with the call and a country, wherever the entries lie.
TEST(CountryLookup, LargeLogKeepsTheLastCountryOfEachCall) {
  LogList log(100'000);
  for (std::size_t i = 0; i < log.size(); ++i) {
    log[i].qso.call = "C" + std::to_string(i % 1000);
    log[i].qso.country = "Land " + std::to_string(i);
  }
  log[99'999].qso.country.clear();  // C999's last entry has no country: the one before counts
  log[5].qso.call = "EARLY";
  log[5].qso.country = "First stretch";
  const CallCountryMap map = log_call_countries(log);
  EXPECT_EQ(map.find("C0"), "Land 99000");
  EXPECT_EQ(map.find("C999"), "Land 98999");
  EXPECT_EQ(map.find("EARLY"), "First stretch");
  EXPECT_EQ(map.find("C1000"), std::nullopt);
  EXPECT_EQ(map.find("c0"), std::nullopt);  // calls as stored, no case change
}

TEST(CountryFile, RealFile) {
  const std::filesystem::path path = QUIRAVEL_SHARED_DATA "/cty.dat";
  if (!std::filesystem::exists(path)) GTEST_SKIP() << "no shared country file";
  const CountryTable t = parse_country_file(decode_country_file(read_bytes(path)));
  EXPECT_GT(t.names.size(), 300u);
  EXPECT_GT(t.calls.size(), 10000u);
  for (const auto& name : t.names) EXPECT_TRUE(!name.empty() && is_valid_utf8(name));
  const struct {
    const char* call;
    const char* country;
  } cases[] = {
      {"DL1ABC", "Fed. Rep. of Germany"}, {"IK2ABC/P", "Italy"},         {"EA8/N0CALL", "Canary Islands"},
      {"KH6ABC", "Hawaii"},               {"TA1AB", "European Turkey"}, {"JA1ABC", "Japan"},
      {"W1ABC", "United States"},         {"VK2ABC", "Australia"},
  };
  for (const auto& c : cases) EXPECT_EQ(country_of(&t, c.call), c.country) << c.call;
}

}  // namespace
}  // namespace quiravel
