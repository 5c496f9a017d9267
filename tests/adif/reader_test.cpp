#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "adif/reader.hpp"
#include "model/text.hpp"

namespace quiravel {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The records as the streaming reader hands them over, fields in the order read.
std::vector<Fields> read_all(std::string_view bytes) {
  std::vector<Fields> out;
  read_adif(bytes, [&out](const AdifFields& record) {
    Fields fields;
    for (const AdifField& f : record) fields.emplace_back(f.name, f.value);
    out.push_back(std::move(fields));
  });
  return out;
}

AdifRecord as_map(const Fields& fields) {
  AdifRecord record;
  for (const auto& [name, value] : fields) record.insert_or_assign(name, value);
  return record;
}

TEST(AdifReader, BytesToRecords) {
  const std::string long_name(116, 'A');  // with ":1" the tag text is 118 bytes
  const struct {
    std::string input;
    std::vector<Fields> records;
  } rows[] = {
      // A service answer: text before the first tag and header fields are skipped.
      {"ADIF export\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:4>eQSL <EOH>\r\n"
       "<QSO_DATE:8>20231105 <TIME_ON:4>1228 <CALL:6>N0CALL <MODE:4>MFSK <APP_EQSL_AG:1>Y <BAND:3>40M "
       "<SUBMODE:3>FT4 <EOR>\r\n<CALL:5>K1ABC <EOR>\r\n",
       {{{"QSO_DATE", "20231105"}, {"TIME_ON", "1228"}, {"CALL", "N0CALL"}, {"MODE", "MFSK"},
         {"APP_EQSL_AG", "Y"}, {"BAND", "40M"}, {"SUBMODE", "FT4"}},
        {{"CALL", "K1ABC"}}}},
      // Any letter case in names and in EOH/EOR; spaces around names and lengths; a data type.
      {"<eoh><call:6:S>N0CALL< Band : 3 >20M<Eor>< eor :0>", {{{"CALL", "N0CALL"}, {"BAND", "20M"}}}},
      {"<CALL:+2>AB<EOR:0:X>", {{{"CALL", "AB"}}}},
      // Without <EOH> the header fields join the first record; after <EOH> they are gone.
      {"<ADIF_VER:5>3.1.4<CALL:1>Z<EOR>", {{{"ADIF_VER", "3.1.4"}, {"CALL", "Z"}}}},
      {"<CALL:1>H<EOH><CALL:1>Z<EOR>", {{{"CALL", "Z"}}}},
      // Lengths that are not plain unsigned numbers: the tag is skipped and scanning resumes at
      // the byte after its "<".
      {"<CALL:-1>X<CALL:>Y<CALL:99999999999999999999>Z<CALL:+>V<CALL:1 2>U<CALL:1>W<EOR>", {{{"CALL", "W"}}}},
      {"<CALL:x<B:1>Y><EOR>", {{{"B", "Y"}}}},
      // A tag without ":" (other than EOH/EOR) or with an empty name is no field.
      {"<APP><:5>abcde<B:1>y<EOR>", {{{"B", "y"}}}},
      // A "<" inside a value is data, never a tag.
      {"<QSLMSG:9>a<b>c<EOR>d<EOR>", {{{"QSLMSG", "a<b>c<EOR"}}}},
      // The ">" may lie 119 bytes after the "<", not 120.
      {"<" + long_name + ":1>x<EOR><" + long_name + "A:1>y<B:1>z<EOR>", {{{long_name, "x"}}, {{"B", "z"}}}},
      // Values are trimmed of Unicode white space; empty values are dropped, and a record of
      // nothing but empty values is not handed over.
      {"<NAME:15>\xC2\xA0 Mario \xE3\x80\x80\t\r\n<X:3>   <EOR><X:0><EOR>", {{{"NAME", "Mario"}}}},
      // Fields after the last <EOR> are lost, also when a length runs past the end.
      {"<A:1>x<EOR><CALL:6>N0CALL", {{{"A", "x"}}}},
      {"<A:1>x<EOR><CALL:18446744073709551615>N0CALL<EOR>", {{{"A", "x"}}}},
      {"<A:1>x<EOR><QSLMSG_INTL:18446744073709551615>\xC3\xA0<EOR>", {{{"A", "x"}}}},
      // _INTL lengths count characters; other lengths count bytes, and bytes that are not
      // valid UTF-8 read as Latin-1.
      {"<QSLMSG_INTL:3>\xC3\xA0\xC3\xA8\xC3\xAC<EOR>", {{{"QSLMSG_INTL", "\xC3\xA0\xC3\xA8\xC3\xAC"}}}},
      {"<qslmsg_intl:2>\xC3\xA0\xC3\xA8<EOR>", {{{"QSLMSG_INTL", "\xC3\xA0\xC3\xA8"}}}},
      {"<QSLMSG:3>\xC3\xA0\xC3\xA8\xC3\xAC<EOR>", {{{"QSLMSG", "\xC3\x83\xC2\xA0\xC3\x83"}}}},
      {"<NAME:5>Citt\xE0<EOR>", {{{"NAME", "Citt\xC3\xA0"}}}},
      // Names: ASCII letters upper-cased; a tag text that is not UTF-8 reads as Latin-1.
      {"<N\xC4ME:1>x<n\xE4me:1>y<n\xC3\xA4me:1>z<CALL:2:\xFF>AB<EOR>",
       {{{"N\xC3\x84ME", "x"}, {"N\xC3\xA4ME", "y"}, {"N\xC3\xA4ME", "z"}, {"CALL", "AB"}}}},
      // A name given twice is kept twice in order; the map keeps the later value.
      {"<CALL:1>A<call:1>B<EOR>", {{{"CALL", "A"}, {"CALL", "B"}}}},
      {"", {}},
      {"no tags at all <<<", {}},
      {"<EOR><EOR>", {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.input);
    EXPECT_EQ(read_all(row.input), row.records);
    std::vector<AdifRecord> maps;
    for (const Fields& f : row.records) maps.push_back(as_map(f));
    EXPECT_EQ(parse_adif(row.input), maps);
    // Spaces around the input change nothing (a value cut at the end is lost either way), but
    // move the tags to where the reader looks at them many bytes at a time.
    for (std::size_t pad = 1; pad <= 40; pad += 13) {
      EXPECT_EQ(read_all(std::string(pad, ' ') + row.input + std::string(64, ' ')), row.records) << pad;
    }
  }
}

TEST(AdifReader, FindGivesTheLaterValueAndEmptyForAbsent) {
  int seen = 0;
  read_adif("<CALL:1>A<NAME:3>Bob<call:1>B<EOR>", [&seen](const AdifFields& r) {
    ++seen;
    EXPECT_EQ(r.find("CALL"), "B");
    EXPECT_EQ(r.find("NAME"), "Bob");
    EXPECT_TRUE(r.find("MODE").empty());
  });
  EXPECT_EQ(seen, 1);
}

// Whatever the bytes, values come out valid UTF-8, trimmed and not empty, and names in upper
// case; values never reach past the input.
TEST(AdifReader, ValuesAreAlwaysCleanText) {
  std::string bytes;
  for (int i = 0; i < 4000; ++i) {
    bytes += "<F" + std::to_string(i % 7) + (i % 3 ? "_INTL:" : ":") + std::to_string(i % 11) + ">";
    bytes.push_back(static_cast<char>(0x80 + i % 0x80));
    bytes += (i % 5 == 0) ? " \xE2\x80\x83x\xC3" : "ab\t";
    if (i % 9 == 0) bytes += "<EOR>";
  }
  std::size_t records = 0;
  read_adif(bytes, [&records](const AdifFields& r) {
    ++records;
    for (const AdifField& f : r) {
      EXPECT_TRUE(is_valid_utf8(f.value));
      EXPECT_FALSE(f.value.empty());
      EXPECT_EQ(trim_unicode_space(f.value), f.value);
      EXPECT_EQ(to_ascii_upper(f.name), f.name);
    }
  });
  EXPECT_GT(records, 0u);
}

}  // namespace
}  // namespace quiravel
