#pragma once
// From ADIF records to contacts: the fields that fill a `Qso`, the band of a frequency, the
// date form and the title case of country names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "adif/reader.hpp"
#include "model/records.hpp"
#include "model/time.hpp"

namespace quiravel {

// The contact of a record, or none when the record is unusable: no CALL, a QSO_DATE that does
// not read, or a TIME_ON whose hour is above 23 or whose minute is above 59.
std::optional<Qso> adif_record_to_qso(const AdifRecord& record);
std::optional<Qso> adif_record_to_qso(const AdifFields& record);

// Every usable record of `bytes` as a contact, in order, converted as it is read.
std::vector<Qso> read_adif_qsos(std::string_view bytes);

// The same in consecutive lists: a large input is read in stretches on a few threads, and each
// stretch's contacts stay in the list they were read into (one list for a small input; no
// empty list). Copying them into one list would cost a large import as much again: a merge
// takes the lists as they are.
using QsoBatches = std::vector<std::vector<Qso>>;
// `records`, when given, receives the number of records read, usable or not.
QsoBatches read_adif_qso_batches(std::string_view bytes, std::size_t* records = nullptr);

// The lists one after the other in one list, each let go once moved over.
std::vector<Qso> join_batches(QsoBatches batches);

// A date written YYYYMMDD: after trimming, exactly eight ASCII digits forming a real date.
std::optional<Date> parse_adif_date(std::string_view text);

// The band ("20m") whose range holds the frequency in MHz written in `freq` ("," read as "."),
// or the empty view when the text is not a plain decimal number or no band holds it.
std::string_view band_for_frequency(std::string_view freq);

// A country name as shown: when `s` holds no lower-case letter, each word's first character in
// upper case and the rest in lower case ("BOSNIA-HERZEGOVINA" -> "Bosnia-Herzegovina");
// otherwise `s` unchanged. Letters, digits, combining marks and "'" make up words; case follows
// the Unicode mappings of every script, so one character may become several ("İ" -> "i̇"), and
// a Greek capital sigma that ends a word becomes the final "ς".
std::string country_title_case(std::string_view s);

}  // namespace quiravel
