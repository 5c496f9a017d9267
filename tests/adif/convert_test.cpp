#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "adif/convert.hpp"
#include "qso_print.hpp"
#include "test_records/qso.hpp"

namespace quiravel {
namespace {

// The contact of the one record in `adif`, by both forms of the reader, which must agree.
std::optional<Qso> convert(const std::string& adif) {
  const std::vector<AdifRecord> maps = parse_adif(adif);
  EXPECT_EQ(maps.size(), 1u);
  std::optional<Qso> streamed;
  read_adif(adif, [&streamed](const AdifFields& r) { streamed = adif_record_to_qso(r); });
  const std::optional<Qso> mapped = maps.empty() ? std::nullopt : adif_record_to_qso(maps.front());
  EXPECT_EQ(streamed, mapped);
  return mapped;
}

using testing::qso;

TEST(AdifConvert, RecordToQso) {
  const std::string base = "<CALL:6>N0CALL<QSO_DATE:8>20240315";
  const DateTime day = make_date_time(2024, 3, 15);
  const auto at = [](unsigned h, unsigned m) { return make_date_time(2024, 3, 15, h, m); };
  Qso full = qso("N0CALL", at(14, 5), "2m", "FM");
  full.submode = "USB";
  full.prop_mode = "SAT";
  full.sat_name = "AO-91";
  full.rst_sent = "+01";
  full.rst_rcvd = "-12";
  full.msg = "Grazie \xC3\xA8";
  full.grid = "JN45nm";
  full.country = "United States";

  const struct {
    std::string adif;
    std::optional<Qso> qso;
  } rows[] = {
      {"<CALL:6>N0CALL <QSO_DATE:8>20240315 <TIME_ON:4>1405 <BAND:3>20M <MODE:3>SSB <EOR>",
       qso("N0CALL", at(14, 5), "20m", "SSB")},
      {"<call:6>n0call<qso_date:8>20240315<time_on:6>140530<band:2>2M<mode:2>fm<submode:3>usb"
       "<prop_mode:3>sat<sat_name:5>AO-91<rst_sent:3>+01<rst_rcvd:3>-12<qslmsg:5>plain"
       "<qslmsg_intl:8>Grazie \xC3\xA8<gridsquare:6>JN45nm<country:12>Nowhere Land<country_intl:13>UNITED STATES<eor>",
       full},
      // Time of day: two-byte pieces, "+" allowed, unreadable or missing pieces count as 0.
      {base + "<EOR>", qso("N0CALL", day, "", "")},
      {base + "<TIME_ON:1>9<EOR>", qso("N0CALL", day, "", "")},
      {base + "<TIME_ON:2>12<EOR>", qso("N0CALL", at(12, 0), "", "")},
      {base + "<TIME_ON:4>+905<EOR>", qso("N0CALL", at(9, 5), "", "")},
      {base + "<TIME_ON:4>1a05<EOR>", qso("N0CALL", at(0, 5), "", "")},
      {base + "<TIME_ON:4>2359<EOR>", qso("N0CALL", at(23, 59), "", "")},
      {base + "<TIME_ON:3>930<EOR>", std::nullopt},
      {base + "<TIME_ON:4>2460<EOR>", std::nullopt},
      {base + "<TIME_ON:4>1260<EOR>", std::nullopt},
      // Unusable: no call, no date, or a date that does not read.
      {"<QSO_DATE:8>20240315<TIME_ON:4>1405<EOR>", std::nullopt},
      {"<CALL:6>N0CALL<TIME_ON:4>1405<EOR>", std::nullopt},
      {"<CALL:6>N0CALL<QSO_DATE:10>2024-03-15<EOR>", std::nullopt},
      {"<CALL:6>N0CALL<QSO_DATE:8>20230229<EOR>", std::nullopt},
      // Band from the frequency when there is no band.
      {base + "<FREQ:6>14,074<EOR>", qso("N0CALL", day, "20m", "")},
      {base + "<FREQ:5>14.35<EOR>", qso("N0CALL", day, "20m", "")},
      {base + "<FREQ:6>14.351<EOR>", qso("N0CALL", day, "", "")},
      {base + "<FREQ:6>0.1357<EOR>", qso("N0CALL", day, "2190m", "")},
      {base + "<FREQ:8>1.4074e1<EOR>", qso("N0CALL", day, "20m", "")},
      {base + "<FREQ:7>+14.074<EOR>", qso("N0CALL", day, "20m", "")},
      {base + "<FREQ:3>14.<EOR>", qso("N0CALL", day, "20m", "")},
      {base + "<FREQ:4>1296<EOR>", qso("N0CALL", day, "23cm", "")},
      {base + "<FREQ:6>14.074<BAND:3>40M<EOR>", qso("N0CALL", day, "40m", "")},
      // Not a plain decimal number: no band.
      {base + "<FREQ:10>14.074 MHz<EOR>", qso("N0CALL", day, "", "")},
      {base + "<FREQ:3>inf<EOR>", qso("N0CALL", day, "", "")},
      {base + "<FREQ:3>nan<EOR>", qso("N0CALL", day, "", "")},
      {base + "<FREQ:7>0x1.cp3<EOR>", qso("N0CALL", day, "", "")},
      {base + "<FREQ:1>.<EOR>", qso("N0CALL", day, "", "")},
      {base + "<FREQ:5>1e999<EOR>", qso("N0CALL", day, "", "")},
      {base + "<FREQ:4>14e+<EOR>", qso("N0CALL", day, "", "")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.adif);
    EXPECT_EQ(convert(row.adif), row.qso);
  }
}

TEST(AdifConvert, HandMadeRecords) {
  // Maps built by hand may hold empty or untrimmed values: an empty BAND counts as missing,
  // the country is trimmed, and an empty CALL makes the record unusable.
  AdifRecord r{{"CALL", "n0call"}, {"QSO_DATE", " 20240315 "}, {"BAND", ""}, {"FREQ", "7,1"},
               {"COUNTRY_INTL", ""}, {"COUNTRY", "  ITALY  "}};
  const std::optional<Qso> q = adif_record_to_qso(r);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->call, "N0CALL");
  EXPECT_EQ(q->band, "40m");
  EXPECT_EQ(q->country, "Italy");
  r["CALL"] = "";
  EXPECT_FALSE(adif_record_to_qso(r));
}

TEST(AdifConvert, Dates) {
  const struct {
    const char* text;
    std::optional<Date> date;
  } rows[] = {
      {"20240315", Date{std::chrono::year{2024}, std::chrono::month{3}, std::chrono::day{15}}},
      {" 20240229\t", Date{std::chrono::year{2024}, std::chrono::month{2}, std::chrono::day{29}}},
      {"00010101", Date{std::chrono::year{1}, std::chrono::month{1}, std::chrono::day{1}}},
      {"2024-03-15", std::nullopt},
      {"20230229", std::nullopt},
      {"20241301", std::nullopt},
      {"2024031", std::nullopt},
      {"202403155", std::nullopt},
      {"+2024031", std::nullopt},
      {"\xEF\xBC\x92\xEF\xBC\x90\xEF\xBC\x92\xEF\xBC\x94\xEF\xBC\x90\xEF\xBC\x93\xEF\xBC\x91\xEF\xBC\x95", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(parse_adif_date(row.text), row.date) << row.text;
}

TEST(AdifConvert, CountryTitleCase) {
  const struct {
    const char* in;
    const char* out;
  } rows[] = {
      {"UNITED STATES", "United States"},
      {"BOSNIA-HERZEGOVINA", "Bosnia-Herzegovina"},
      {"COTE D'IVOIRE", "Cote D'ivoire"},
      {"ST. KITTS & NEVIS", "St. Kitts & Nevis"},
      {"UNITED STATES (USA)", "United States (Usa)"},
      {"Italy", "Italy"},
      {"ITALy", "ITALy"},
      {"", ""},
      {"C\xC3\x94TE D\xE2\x80\x99IVOIRE", "C\xC3\xB4te D\xE2\x80\x99Ivoire"},                  // U+2019 ends a word
      {"\xC3\x85LAND \xC3\x90\xC3\x86\xC3\x98", "\xC3\x85land \xC3\x90\xC3\xA6\xC3\xB8"},        // Åland Ðæø
      {"\xC5\x81\xC3\x93\x44\xC5\xB9", "\xC5\x81\xC3\xB3\x64\xC5\xBA"},                          // ŁÓDŹ -> Łódź
      {"T\xC3\x9CRK\xC4\xB0YE", "T\xC3\xBCrki\xCC\x87ye"},                                        // İ -> i + U+0307
      {"\xCE\x95\xCE\x9B\xCE\x9B\xCE\x86\xCE\x94\xCE\x91", "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1"},  // ΕΛΛΆΔΑ
      {"\xCE\x95\xCE\x9B\xCE\x9B\xCE\xB1", "\xCE\x95\xCE\x9B\xCE\x9B\xCE\xB1"},                  // has a lower-case α
      {"\xD0\x81\xD0\x9B\xD0\x9A\xD0\x90-\xD0\xA0\xD0\xA4", "\xD0\x81\xD0\xBB\xD0\xBA\xD0\xB0-\xD0\xA0\xD1\x84"},  // ЁЛКА-РФ
      {"\xE6\x97\xA5\xE6\x9C\xAC JAPAN", "\xE6\x97\xA5\xE6\x9C\xAC Japan"},                      // other scripts unchanged
      {"2ND ZONE", "2nd Zone"},
      {"VI\xE1\xBB\x86T NAM", "Vi\xE1\xBB\x87t Nam"},                                          // VIỆT NAM
      {"\xD5\x80\xD4\xB1\xD5\x85\xD4\xB1\xD5\x8D\xD5\x8F\xD4\xB1\xD5\x86",                      // ՀԱՅԱՍՏԱՆ
       "\xD5\x80\xD5\xA1\xD5\xB5\xD5\xA1\xD5\xBD\xD5\xBF\xD5\xA1\xD5\xB6"},
      {"\xCE\x9A\xCE\xA5\xCE\xA0\xCE\xA1\xCE\x9F\xCE\xA3 \xCE\xA3\xCE\x91",                      // ΚΥΠΡΟΣ ΣΑ: final ς
       "\xCE\x9A\xCF\x85\xCF\x80\xCF\x81\xCE\xBF\xCF\x82 \xCE\xA3\xCE\xB1"},
      {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\x88\xEF\xBC\xA3\xEF\xBC\xA4\xEF\xBC\x89",              // ＡＢ（ＣＤ）: "（" ends a word
       "\xEF\xBC\xA1\xEF\xBD\x82\xEF\xBC\x88\xEF\xBC\xA3\xEF\xBD\x84\xEF\xBC\x89"},
      {"A\xCC\x81" "BC", "A\xCC\x81" "bc"},                                                            // a combining accent stays in its word
      {"\xC7\x85UNGLA", "\xC7\x84ungla"},                                                          // ǅ begins a word in upper case: Ǆ
      {"\xC3\x96STERREICH \xC3\x9F", "\xC3\x96STERREICH \xC3\x9F"},                                 // ß is lower case: unchanged
  };
  for (const auto& row : rows) EXPECT_EQ(country_title_case(row.in), row.out) << row.in;
}

TEST(AdifConvert, ReadQsosSkipsUnusableRecords) {
  const std::vector<Qso> qsos = read_adif_qsos(
      "<EOH><CALL:1>A<QSO_DATE:8>20240101<EOR><CALL:1>B<EOR>"
      "<call:1>c<qso_date:8>20240102<time_on:4>0102<eor>");
  ASSERT_EQ(qsos.size(), 2u);
  EXPECT_EQ(qsos[0].call, "A");
  EXPECT_EQ(qsos[1].call, "C");
  EXPECT_EQ(qsos[1].when, make_date_time(2024, 1, 2, 1, 2));
}

// The import reads only the fields a contact uses, straight from the names as written; it must
// give what the records give.
TEST(AdifConvert, ImportAgreesWithTheRecords) {
  const char* const inputs[] = {
      "<call:4>ab1c<Qso_Date:8>20240101<TIME_on:4>0102<Band:3>20M<mode:3>ft8<eor>",
      // A later empty value hides nothing; the later value of a name given twice wins.
      "<CALL:2>K1<CALL:2>  <QSO_DATE:8>20240101<RST_SENT:2>59<rst_sent:2>57<EOR>",
      // Latin-1 values, one of them given twice; the first conversion is not lost to an empty one.
      "<CALL:2>K2<QSO_DATE:8>20240101<NAME:3>J\xF6n<QSLMSG:4>Gr\xFC\xDF<QSLMSG:1>\xA0<COUNTRY:6>\xC9IRE  <EOR>",
      // _INTL lengths count characters in any letter case; a DEL is no "_".
      "<CALL:2>K3<QSO_DATE:8>20240101<qslmsg_intl:3>\xC3\xA9\xC3\xA9\xC3\xA9<COUNTRY\x7fINTL:1>X<country_Intl:4>\xC3\x89IRE<EOR>",
      // Header fields never reach a record; fields after the last <EOR> are lost.
      "<CALL:2>K0<EOH><CALL:2>K4<QSO_DATE:8>20240101<Eor><CALL:2>K5<QSO_DATE:8>20240101",
      "<CALL:2>K6<QSO_DATE:8>20240101<FREQ:6>14,074<PROP_MODE:3>sat<SAT_NAME:5>AO-91<GRIDSQUARE:4>JN45<EOR>",
  };
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    std::vector<Qso> from_records;
    for (const AdifRecord& r : parse_adif(input)) {
      if (std::optional<Qso> q = adif_record_to_qso(r)) from_records.push_back(std::move(*q));
    }
    EXPECT_EQ(read_adif_qsos(input), from_records);
    EXPECT_FALSE(from_records.empty());
  }
}

// A large import is read in stretches on several threads, each guessed to begin after the
// first "<eor>" text past a split point (the middle, for this size). When that text lies inside
// a field, the guess is wrong and the stretch is dropped; when it is a real <EOR>, the stretch's
// contacts follow on. Either way they come out all, once, in order.
TEST(AdifConvert, LargeImportInStretches) {
  for (const bool text_inside_fields : {false, true}) {
    SCOPED_TRACE(text_inside_fields);
    std::string input = "<ADIF_VER:5>3.1.4<EOH>\n";
    const std::string filler(200, '.');
    std::size_t records = 0;
    while (input.size() < (std::size_t{9} << 20)) {
      const std::string call = "K" + std::to_string(records++);
      input += "<CALL:" + std::to_string(call.size()) + ">" + call + "<QSO_DATE:8>20240101<COMMENT:200>" + filler;
      input += text_inside_fields ? "<NOTES:210>" + filler + "said <eor>" : std::string();
      input += "<eor>\n";
    }
    // Spaces after the last record move the middle until the first "<eor>" after it is the one
    // wanted: inside a field, or a real one.
    const auto inside_field = [&input] {
      const std::size_t at = input.find("<eor>", input.size() / 2);
      return at >= 5 && input.compare(at - 5, 5, "said ") == 0;
    };
    while (inside_field() != text_inside_fields) input += "  ";

    std::vector<Qso> expected;
    for (const AdifRecord& r : parse_adif(input)) {
      if (std::optional<Qso> q = adif_record_to_qso(r)) expected.push_back(std::move(*q));
    }
    ASSERT_EQ(expected.size(), records);
    const QsoBatches batches = read_adif_qso_batches(input);
    for (const auto& b : batches) EXPECT_FALSE(b.empty());
    EXPECT_EQ(join_batches(batches), expected);
  }
}

}  // namespace
}  // namespace quiravel
