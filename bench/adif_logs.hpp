/*
 * Each generator builds a whole log in memory as one string: a short header closed by an
 * end-of-header tag, then one record per loop pass. A record mixes values drawn from a fixed-seed
 * engine with values computed from its index. Record fields go through put_field by way of field,
 * typed_field or intl_field, which differ in the length, type and spacing they pass. The
 * generators share no state, so they can be called in any order, and a smaller record count gives
 * a prefix of a larger log. Adding, removing or moving a random draw changes the values drawn
 * after it.
 */
#pragma once
// Generators of the ADIF logs that the benchmarks import: deterministic, so every run reads the
// same bytes.
//   logger_log   a log as desktop logging programs write it: upper-case tags, about 30 fields
//                and 530 bytes a record, one record a line
//   lean_log     a digital-mode log as the weak-signal programs write it: lower-case tags,
//                about 15 fields and 350 bytes a record
//   mixed_log    records from several kinds of programs in one file: type indicators, APP_
//                fields, tags in any case, multi-line values, non-ASCII names, CRLF, records
//                from 250 to 1,500 bytes

#include <cstdio>
#include <random>
#include <string>

namespace quiravel::bench {

// "<NAME:length>" or "<NAME:length:type>", the value, and a space after it unless `tight`.
inline void put_field(std::string& out, const char* name, std::size_t length, char type, const std::string& value,
                      bool tight) {
  // An empty value writes nothing at all, not even a zero-length tag. The tables rely on this: a
  // mode row with submode "" gives a record without a SUBMODE field.
  if (value.empty()) return;
  out += '<';
  out += name;
  out += ':';
  // The length is written as the caller gives it and is not checked against value.size(), because
  // intl_field passes a character count that can be smaller than the byte count.
  out += std::to_string(length);
  // A type of 0 means no indicator. With 'S', the value "K1AB" becomes <CALL:4:S>K1AB, and with 0
  // it becomes <CALL:4>K1AB.
  if (type != 0) {
    out += ':';
    out += type;
  }
  out += '>';
  out += value;
  if (!tight) out += ' ';
}

// The length is value.size(), so it counts UTF-8 bytes: "M\xC3\xBCnchen" shows seven letters but
// is written as <QTH:8>.
inline void field(std::string& out, const char* name, const std::string& value) {
  put_field(out, name, value.size(), 0, value, false);
}

// N is deduced from the array, so a table can grow without any change here. The result refers into
// the table, which must outlive it; the callers pass static tables. Each row is equally likely, so
// repeating a row raises its weight.
template <class T, std::size_t N>
inline const T& pick(std::mt19937& rng, const T (&list)[N]) {
  // Both bounds of the distribution are inclusive, hence N - 1; N would read one past the end.
  return list[std::uniform_int_distribution<std::size_t>(0, N - 1)(rng)];
}

// Draws from 0 to max, both included, and pads with zeros on the left. The width is a minimum and
// nothing is cut off: width 2 turns 7 into "07", while width 2 with 123 would stay "123".
inline std::string digits(std::mt19937& rng, unsigned width, unsigned max) {
  std::string s = std::to_string(std::uniform_int_distribution<unsigned>(0, max)(rng));
  while (s.size() < width) s.insert(0, "0");
  return s;
}

inline std::string logger_log(std::size_t records) {
  // The fixed seed makes the log repeatable; a time-based or random seed would give each run
  // different input and make timings hard to compare.
  std::mt19937 rng(42);
  struct BandRow {
    const char* band;
    double mhz;
  };
  static const BandRow bands[] = {{"160m", 1.84}, {"80m", 3.573}, {"40m", 7.074}, {"30m", 10.136}, {"20m", 14.074},
                                  {"17m", 18.1}, {"15m", 21.074}, {"12m", 24.915}, {"10m", 28.074}, {"6m", 50.313},
                                  {"2m", 144.174}};
  struct ModeRow {
    const char* mode;
    const char* submode;
    const char* sent;
    const char* rcvd;
  };
  // Each row ties a mode to a submode and reports of the matching form, decibels for the digital
  // modes and RST digits for the others. FT8 and SSB have two rows each, so each is drawn in about
  // 2 of 7 records.
  static const ModeRow modes[] = {{"FT8", "", "-10", "-07"}, {"FT8", "", "+02", "-15"}, {"MFSK", "FT4", "-03", "+01"},
                                  {"SSB", "USB", "59", "57"},  {"CW", "", "599", "579"},   {"RTTY", "", "599", "599"},
                                  {"SSB", "LSB", "55", "59"}};
  static const char* const prefixes[] = {"IK2", "DL1", "K1", "W6", "JA1", "VK3", "G4", "F5", "EA7", "SP9", "OH2", "PY2",
                                         "LU1", "ZS6", "UA3", "OK1", "HA5", "YO9", "9A2", "S51"};
  // The fields of a place are drawn together as one row, so that country, DXCC number, zones,
  // continent and town agree within a record. The call prefix is drawn separately and need not
  // belong to that country.
  struct Place {
    const char* country;
    const char* dxcc;
    const char* cqz;
    const char* ituz;
    const char* cont;
    const char* qth;
  };
  static const Place places[] = {
      {"Italy", "248", "15", "28", "EU", "Milano"},
      {"Fed. Rep. of Germany", "230", "14", "28", "EU", "M\xC3\xBCnchen"},
      {"UNITED STATES OF AMERICA", "291", "5", "8", "NA", "Boston, MA"},
      {"Japan", "339", "25", "45", "AS", "Tokyo"},
      {"AUSTRALIA", "150", "30", "59", "OC", "Melbourne"},
      {"England", "223", "14", "27", "EU", "Bristol"},
      {"Spain", "281", "14", "37", "EU", "Sevilla"},
      {"BOSNIA-HERZEGOVINA", "501", "15", "28", "EU", "Sarajevo"},
      {"European Russia", "54", "16", "29", "EU", "Moskva"},
      {"Brazil", "108", "11", "15", "SA", "S\xC3\xA3o Paulo"},
  };
  static const char* const names[] = {"Mario", "Hans", "John", "Hiro", "Bruce", "Peter", "Jos\xC3\xA9", "Piotr",
                                      "Matti", "Jo\xC3\xA3o", "Carlos", "Sipho", "Ivan", "Jan", "Laszlo", "Ion"};
  // Three of the eight entries are empty, so about three records in eight carry no COMMENT field.
  static const char* const comments[] = {"", "", "Tnx QSO 73", "nice signal, QSB", "first QSO on this band",
                                         "POTA activation", "", "CQ WW DX contest"};

  std::string out;
  // Reserving more than the expected size up front avoids repeated copying while a log of many
  // megabytes grows. The 256 covers the header. Exceeding the estimate would only cost a
  // reallocation.
  out.reserve(records * 700 + 256);
  out += "Log exported by a logging program\r\n";
  field(out, "ADIF_VER", "3.1.4");
  field(out, "PROGRAMID", "SomeLogger");
  field(out, "PROGRAMVERSION", "2.4.1");
  field(out, "CREATED_TIMESTAMP", "20240315 120000");
  out += "<EOH>\r\n";
  char freq[32];
  for (std::size_t i = 0; i < records; ++i) {
    const BandRow& b = pick(rng, bands);
    const ModeRow& m = pick(rng, modes);
    const Place& p = pick(rng, places);
    // The suffix is the index in base 26 with the lowest digit first: i = 0 gives AAA and i = 27
    // gives BBA. Suffixes repeat after 17,576 records, so larger logs tell those contacts apart by
    // prefix, date and time, and a full call can recur.
    const std::string call = std::string(pick(rng, prefixes)) + static_cast<char>('A' + i % 26) +
                             static_cast<char>('A' + i / 26 % 26) + static_cast<char>('A' + i / 676 % 26);
    const unsigned month = 1 + static_cast<unsigned>(i % 12);
    // Stopping at 28 keeps the date valid in every month, February included, without a table of
    // month lengths.
    const unsigned dom = std::uniform_int_distribution<unsigned>(1, 28)(rng);
    // The year cycles through 2005 to 2023 and the month through 1 to 12, both from the index: i =
    // 20 gives 2006 and month 9, so the day starts with 200609. The zeros are added by hand
    // because to_string does not pad, and the date must have eight digits.
    const std::string day = std::to_string(2005 + i % 19) + (month < 10 ? "0" : "") + std::to_string(month) +
                            (dom < 10 ? "0" : "") + std::to_string(dom);
    const std::string on = digits(rng, 2, 23) + digits(rng, 2, 59) + digits(rng, 2, 59);
    // Moves the frequency up by 0 to 6 kHz from the band's base: on 20m, i = 3 gives 14.077000.
    // The longest result, on 2m, has ten characters and fits the buffer easily.
    std::snprintf(freq, sizeof freq, "%.6f", b.mhz + static_cast<double>(i % 7) * 0.001);

    field(out, "CALL", call);
    field(out, "QSO_DATE", day);
    field(out, "TIME_ON", on);
    field(out, "QSO_DATE_OFF", day);
    field(out, "TIME_OFF", on);
    field(out, "BAND", b.band);
    field(out, "FREQ", freq);
    field(out, "MODE", m.mode);
    field(out, "SUBMODE", m.submode);
    field(out, "RST_SENT", m.sent);
    field(out, "RST_RCVD", m.rcvd);
    field(out, "NAME", pick(rng, names));
    field(out, "QTH", p.qth);
    field(out, "GRIDSQUARE", "JN" + digits(rng, 2, 99) + "nl");
    field(out, "COUNTRY", p.country);
    field(out, "DXCC", p.dxcc);
    field(out, "CQZ", p.cqz);
    field(out, "ITUZ", p.ituz);
    field(out, "CONT", p.cont);
    field(out, "TX_PWR", i % 3 ? "100" : "5");
    field(out, "OPERATOR", "N0CALL");
    field(out, "STATION_CALLSIGN", "N0CALL");
    field(out, "MY_GRIDSQUARE", "EM17nt");
    field(out, "COMMENT", pick(rng, comments));
    field(out, "QSL_SENT", "N");
    field(out, "QSL_RCVD", "N");
    field(out, "LOTW_QSL_SENT", "Y");
    // The flags taken from the index give fixed shares without a random draw: one record in four
    // is confirmed here, and one in five for EQSL_QSL_RCVD below.
    field(out, "LOTW_QSL_RCVD", i % 4 ? "N" : "Y");
    field(out, "LOTW_QSLSDATE", day);
    field(out, "EQSL_QSL_SENT", "Y");
    field(out, "EQSL_QSL_RCVD", i % 5 ? "N" : "Y");
    out += "<EOR>\r\n";
  }
  return out;
}

// A field as some programs write it: a type indicator after the length, no space.
inline void typed_field(std::string& out, const char* name, const std::string& value, char type) {
  // With no space after the value, the next tag follows at once, so a reader has to find the end
  // of the value from its length.
  put_field(out, name, value.size(), type, value, true);
}

// An _INTL field, whose length counts characters, not bytes.
inline void intl_field(std::string& out, const char* name, const std::string& value) {
  std::size_t chars = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx; all other bytes start a character and are
  // counted. "Z\xC3\xBCrich" has 7 bytes but gives 6, so a reader that takes the length as bytes
  // would stop one byte short. The value must be valid UTF-8 for the count to be right.
  for (const char c : value) chars += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  put_field(out, name, chars, 0, value, false);
}

// The prefix is random and the suffix comes from the index. Every third record gets a two-letter
// suffix, so call lengths vary: i = 27 ends in BB and i = 28 in CBA.
inline std::string random_call(std::mt19937& rng, std::size_t i) {
  static const char* const prefixes[] = {"IK2", "DL1", "K1",  "W6",  "JA1", "VK3", "G4",  "F5",  "EA7", "SP9",
                                         "OH2", "PY2", "LU1", "ZS6", "UA3", "OK1", "HA5", "YO9", "9A2", "S51"};
  std::string call = pick(rng, prefixes);
  call += static_cast<char>('A' + i % 26);
  call += static_cast<char>('A' + i / 26 % 26);
  if (i % 3) call += static_cast<char>('A' + i / 676 % 26);
  return call;
}

// Year and month follow from the index and only the day of the month is drawn, from 1 to 28 so
// that it exists in every month. The result is eight digits, YYYYMMDD.
inline std::string random_day(std::mt19937& rng, std::size_t i) {
  const unsigned month = 1 + static_cast<unsigned>(i % 12);
  const unsigned dom = std::uniform_int_distribution<unsigned>(1, 28)(rng);
  char day[16];
  std::snprintf(day, sizeof day, "%04u%02u%02u", static_cast<unsigned>(2005 + i % 19), month, dom);
  return day;
}

// The log of a weak-signal digital-mode program: lower-case tags, one record a line.
inline std::string lean_log(std::size_t records) {
  std::mt19937 rng(7);
  struct BandRow {
    const char* band;
    const char* mhz;
  };
  // Here mhz is the leading text of a frequency, not a number; the record loop appends four digits
  // to it.
  static const BandRow bands[] = {{"80m", "3.57"}, {"40m", "7.07"}, {"30m", "10.13"}, {"20m", "14.07"},
                                  {"17m", "18.1"}, {"15m", "21.07"}, {"10m", "28.07"}, {"6m", "50.31"}};
  static const char* const modes[][2] = {{"FT8", ""}, {"FT8", ""}, {"FT8", ""}, {"MFSK", "FT4"}, {"MFSK", "Q65"}};
  std::string out;
  out.reserve(records * 360 + 256);
  // These lengths are written by hand and must be changed together with the values, such as 15 for
  // "20240315 120000".
  out += "ADIF Export\n<adif_ver:5>3.1.1\n<created_timestamp:15>20240315 120000\n<programid:6>Logger\n<eoh>\n";
  for (std::size_t i = 0; i < records; ++i) {
    const BandRow& b = pick(rng, bands);
    const auto& m = pick(rng, modes);
    const std::string day = random_day(rng, i);
    const std::string on = digits(rng, 2, 23) + digits(rng, 2, 59) + digits(rng, 2, 59);
    field(out, "call", random_call(rng, i));
    // Both letters stay within A to R, the 18 letters a Maidenhead field uses. The second moves on
    // once the first has gone round: i = 19 gives BB, followed by two random digits.
    field(out, "gridsquare", std::string{static_cast<char>('A' + i % 18), static_cast<char>('A' + i / 18 % 18)} + digits(rng, 2, 99));
    field(out, "mode", m[0]);
    field(out, "submode", m[1]);
    // The sign comes from the index and the size from the engine, so reports run from -24 to +24
    // and always have three characters.
    field(out, "rst_sent", (i % 2 ? "-" : "+") + digits(rng, 2, 24));
    field(out, "rst_rcvd", (i % 3 ? "-" : "+") + digits(rng, 2, 24));
    field(out, "qso_date", day);
    field(out, "time_on", on);
    field(out, "qso_date_off", day);
    field(out, "time_off", on);
    field(out, "band", b.band);
    // Text is joined, not added: "14.07" and "0412" give 14.070412, which keeps the frequency
    // within 10 kHz above the prefix.
    field(out, "freq", std::string(b.mhz) + digits(rng, 4, 9999));
    field(out, "station_callsign", "N0CALL");
    field(out, "my_gridsquare", "EM17nt");
    field(out, "tx_pwr", i % 4 ? "50" : "5");
    // Only one record in five has a comment; for the others the empty value drops the field.
    field(out, "comment", i % 5 ? "" : "FT8  Sent: -10  Rcvd: -07");
    field(out, "operator", "N0CALL");
    out += "<eor>\n";
  }
  return out;
}

// A file made of records from several kinds of programs, as a log gathered over the years
// through exports and imports looks.
inline std::string mixed_log(std::size_t records) {
  std::mt19937 rng(11);
  static const char* const names[] = {"Mario", "J\xC3\xBCrgen", "S\xC3\xB8ren", "\xC5\x81ukasz", "Jos\xC3\xA9",
                                      "Fran\xC3\xA7ois", "Ji\xC5\x99\xC3\xAD", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD",
                                      "Hiro", "Jo\xC3\xA3o", "Bj\xC3\xB6rn", "Matti"};
  static const char* const countries[] = {"Italy", "Fed. Rep. of Germany", "UNITED STATES OF AMERICA", "Japan",
                                          "Poland", "Spain", "CZECH REPUBLIC", "European Russia", "Brazil",
                                          "C\xC3\x94TE D'IVOIRE"};
  static const char* const bands[] = {"160M", "80M", "40m", "30M", "20M", "17m", "15M", "12M", "10M", "6M", "2M"};
  static const char* const modes[][2] = {{"SSB", "USB"}, {"SSB", "LSB"}, {"CW", ""}, {"FT8", ""}, {"RTTY", ""},
                                         {"MFSK", "FT4"}, {"FM", ""}};
  // Line breaks inside these values mean that a line end does not mark the end of a record or
  // field; a reader has to go by the length and the end-of-record tag.
  static const char* const notes[] = {
      "Worked him again after 20 years.\r\nHe remembered the old QSO!",
      "QSL via bureau.\r\nManager: IK2XYZ\r\nSent 2024-03-20",
      "Great opening on 10m.\r\nSignals 59+20 both ways.",
      "Contest QSO, CQ WW DX SSB.",
      "POTA activation I-1234 (Parco delle Groane).\r\nNice pile-up."};
  std::string out;
  out.reserve(records * 800 + 256);
  out += "Exported log\r\n<ADIF_VER:5>3.1.4\r\n<PROGRAMID:10>LogBook XL\r\n<EOH>\r\n";
  for (std::size_t i = 0; i < records; ++i) {
    // These values are drawn for every record before its kind is chosen, even where a kind leaves
    // some out, such as name and country in cases 1 and 2.
    const std::string call = random_call(rng, i);
    const std::string day = random_day(rng, i);
    const std::string on = digits(rng, 2, 23) + digits(rng, 2, 59) + digits(rng, 2, 59);
    const auto& m = pick(rng, modes);
    const char* band = pick(rng, bands);
    const char* name = pick(rng, names);
    const char* country = pick(rng, countries);
    // The kinds take turns, so each makes up a quarter of the log and neighbouring records differ
    // in tag case, spacing and field set.
    switch (i % 4) {
      case 0:  // a desktop logger: type indicators, its own APP_ fields, multi-line notes
        typed_field(out, "CALL", call, 'S');
        typed_field(out, "QSO_DATE", day, 'D');
        typed_field(out, "TIME_ON", on, 'T');
        typed_field(out, "BAND", band, 'E');
        typed_field(out, "FREQ", "14.2" + digits(rng, 3, 999), 'N');
        typed_field(out, "MODE", m[0], 'E');
        typed_field(out, "SUBMODE", m[1], 'S');
        typed_field(out, "RST_SENT", "59", 'S');
        typed_field(out, "RST_RCVD", "57", 'S');
        typed_field(out, "NAME", name, 'S');
        typed_field(out, "COUNTRY", country, 'S');
        typed_field(out, "GRIDSQUARE", "JN45" + digits(rng, 2, 99), 'G');
        // The padding keeps the identifier at 36 characters in groups of 8, 4, 4, 4 and 12. The
        // last number has at most nine digits, so its group starts with at least three zeros.
        typed_field(out, "APP_LOGBOOKXL_QSO_ID", "c0ffee00-" + digits(rng, 4, 9999) + "-4a5b-8c9d-" + digits(rng, 12, 999999999), 'S');
        typed_field(out, "APP_LOGBOOKXL_RIG", "IC-7300 + 500W", 'S');
        typed_field(out, "APP_LOGBOOKXL_ANTENNA", "3-el Yagi @ 18m", 'S');
        typed_field(out, "NOTES", pick(rng, notes), 'M');
        typed_field(out, "QSL_SENT", "Y", 'E');
        typed_field(out, "QSL_RCVD", i % 3 ? "N" : "Y", 'E');
        typed_field(out, "QSL_VIA", "BUREAU", 'S');
        typed_field(out, "EQSL_QSL_SENT", "Y", 'E');
        typed_field(out, "EQSL_QSL_RCVD", i % 5 ? "N" : "Y", 'E');
        typed_field(out, "LOTW_QSL_SENT", "Y", 'E');
        typed_field(out, "LOTW_QSLSDATE", day, 'D');
        typed_field(out, "DXCC", digits(rng, 3, 500), 'N');
        typed_field(out, "CQZ", digits(rng, 2, 40), 'N');
        typed_field(out, "ITUZ", digits(rng, 2, 90), 'N');
        typed_field(out, "CONT", "EU", 'E');
        typed_field(out, "TX_PWR", "100", 'N');
        typed_field(out, "STATION_CALLSIGN", "N0CALL", 'S');
        typed_field(out, "MY_GRIDSQUARE", "EM17NT", 'G');
        typed_field(out, "MY_RIG", "IC-7300", 'S');
        typed_field(out, "APP_LOGBOOKXL_DISTANCE", digits(rng, 5, 20000), 'N');
        typed_field(out, "APP_LOGBOOKXL_BEARING", digits(rng, 3, 359), 'N');
        typed_field(out, "APP_LOGBOOKXL_LASTMODIFIED", day + " " + on, 'S');
        out += "<EOR>\r\n";
        break;
      case 1:  // a contest logger: mixed-case tags, no spaces, its own APP_ fields
        field(out, "Call", call);
        field(out, "Qso_Date", day);
        field(out, "Time_On", on);
        field(out, "Band", band);
        field(out, "Mode", m[0]);
        field(out, "Rst_Sent", "599");
        field(out, "Rst_Rcvd", "599");
        field(out, "Stx", digits(rng, 4, 2000));
        field(out, "Srx", digits(rng, 4, 2000));
        field(out, "Contest_Id", "CQ-WW-CW");
        field(out, "App_CtLog_Exchange1", digits(rng, 2, 40));
        field(out, "App_CtLog_RadioNr", "1");
        field(out, "App_CtLog_RunStatus", i % 2 ? "Run" : "S&P");
        field(out, "App_CtLog_Id", digits(rng, 16, 999999999));
        field(out, "Operator", "N0CALL");
        out += "<Eor>\r\n";
        break;
      case 2:  // a weak-signal program: lower case, one line
        field(out, "call", call);
        field(out, "gridsquare", "FN42");
        field(out, "mode", m[0]);
        field(out, "submode", m[1]);
        field(out, "rst_sent", "-10");
        field(out, "rst_rcvd", "-07");
        field(out, "qso_date", day);
        field(out, "time_on", on);
        field(out, "band", band);
        field(out, "freq", "14.07" + digits(rng, 4, 9999));
        field(out, "station_callsign", "N0CALL");
        field(out, "my_gridsquare", "EM17nt");
        out += "<eor>\r\n";
        break;
      default:  // a web log's export: international fields, a multi-line address
        field(out, "CALL", call);
        field(out, "QSO_DATE", day);
        // Keeps only hours and minutes, so 142305 becomes 1423 with length 4, and the log holds
        // both the four-digit and the six-digit form of TIME_ON.
        field(out, "TIME_ON", on.substr(0, 4));
        field(out, "BAND", band);
        field(out, "MODE", m[0]);
        field(out, "SUBMODE", m[1]);
        intl_field(out, "NAME_INTL", name);
        intl_field(out, "QTH_INTL", "Z\xC3\xBCrich");
        // The literal is split after \x9F because the next letter, e, is a hexadecimal digit and
        // would otherwise be read as part of the escape. The address also puts line breaks and
        // multi-byte characters in one value whose length counts characters.
        intl_field(out, "ADDRESS_INTL", std::string(name) + "\r\nBahnhofstra\xC3\x9F" "e 12\r\n8001 Z\xC3\xBCrich\r\nSchweiz");
        intl_field(out, "COUNTRY_INTL", country);
        intl_field(out, "QSLMSG_INTL", "Grazie per il QSO \xE2\x80\x94 73!");
        field(out, "RST_SENT", "59");
        field(out, "RST_RCVD", "59");
        field(out, "GRIDSQUARE", "JN47" + digits(rng, 2, 99));
        field(out, "EMAIL", "op" + digits(rng, 4, 9999) + "@example.org");
        field(out, "WEB", "https://www.example.org/~op" + digits(rng, 4, 9999));
        field(out, "LAT", "N045 28.123");
        field(out, "LON", "E009 11.456");
        field(out, "APP_WEBLOG_LOGID", digits(rng, 9, 999999999));
        field(out, "APP_WEBLOG_STATUS", "C");
        out += "<EOR>\r\n";
        break;
    }
  }
  return out;
}

}  // namespace quiravel::bench
