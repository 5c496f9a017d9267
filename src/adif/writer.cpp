/*
 * Turns contacts into ADIF text: a header, then one record per contact, each field carrying its
 * length in bytes. The public functions differ in how they pick contacts and in whether the
 * message or a nickname goes along, while one shared routine fixes the field order for them all.
 * Fields with an empty value are left out.
 */
#include "adif/writer.hpp"

#include <charconv>

#include "model/keys.hpp"
#include "model/text.hpp"

namespace quiravel {

namespace {

// A contact takes about this many bytes of ADIF; enough to reserve the whole text once.
constexpr std::size_t bytes_per_contact = 192;

void append_header(std::string& out) {
  // Free text has to come first, since an ADIF file that begins with '<' is read as having no
  // header.
  out.append("Esportazione QSO\r\n");
  write_adif_field(out, "ADIF_VER", "3.1.4");
  write_adif_field(out, "PROGRAMID", "Quiravel");
  out.append("<EOH>\r\n");
}

void append_printable(std::string& out, std::string_view name, std::string_view value) {
  // The conversion runs before the length is taken, so the count matches the bytes written; a
  // value that converts to nothing is dropped by write_adif_field.
  if (!value.empty()) write_adif_field(out, name, printable_ascii(value));
}

void append_contact(std::string& out, const Qso& q, bool with_message, std::string_view nick) {
  // "%Y%m%d%H%M": the date is everything before the last four characters.
  std::string stamp;
  append_key_minutes(stamp, q.when);
  const std::string_view minutes(stamp);

  append_printable(out, "CALL", q.call);
  // With a stamp of 202403151230, QSO_DATE gets 20240315 and TIME_ON gets 1230. Both are views
  // into stamp, which must stay unchanged until they are written.
  write_adif_field(out, "QSO_DATE", minutes.substr(0, minutes.size() - 4));
  write_adif_field(out, "TIME_ON", minutes.substr(minutes.size() - 4));
  append_printable(out, "BAND", to_ascii_upper(q.band));
  append_printable(out, "MODE", q.mode);
  append_printable(out, "SUBMODE", q.submode);
  append_printable(out, "PROP_MODE", q.prop_mode);
  append_printable(out, "SAT_NAME", q.sat_name);
  append_printable(out, "RST_SENT", q.rst_sent);
  append_printable(out, "RST_RCVD", q.rst_rcvd);
  if (with_message) append_printable(out, "QSLMSG", q.msg);
  append_printable(out, "APP_EQSL_QTH_NICKNAME", nick);
  out.append("<EOR>\r\n");
}

std::string write_cards(const CardList& cards, std::span<const std::size_t> rows) {
  std::string out;
  out.reserve(64 + rows.size() * bytes_per_contact);
  append_header(out);
  for (const std::size_t row : rows) {
    if (row < cards.size()) append_contact(out, cards[row].qso, true, {});
  }
  return out;
}

}  // namespace

void write_adif_field(std::string& out, std::string_view name, std::string_view value) {
  if (value.empty()) return;
  char digits[24];
  // The value 20M gets the length 3. to_chars writes no terminating zero, so the digits are
  // appended only up to end.
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value.size());
  (void)ec;  // 24 digits hold any size_t
  out.push_back('<');
  out.append(name);
  out.push_back(':');
  out.append(digits, end);
  out.push_back('>');
  out.append(value);
  out.push_back(' ');
}

bool is_log_row_chosen(const KeySet& ticked, const LogList& log, std::size_t position) {
  // This test must come before log is indexed below. Rows sharing a match key are chosen together,
  // whichever of them was ticked.
  if (position >= log.size()) return false;
  if (ticked.empty()) return true;
  return ticked.contains(qso_match_key(log[position].qso));
}

std::string write_adif_for_log(const LogList& log, std::span<const std::size_t> rows,
                               const KeySet& ticked) {
  std::string out;
  out.reserve(64 + rows.size() * bytes_per_contact);
  append_header(out);
  for (const std::size_t row : rows) {
    if (is_log_row_chosen(ticked, log, row)) append_contact(out, log[row].qso, true, {});
  }
  return out;
}

// An empty batch still yields the header, and an empty nick leaves its field out of each record.
std::string write_adif_for_upload(std::span<const Qso> contacts, std::string_view nick) {
  std::string out;
  out.reserve(64 + contacts.size() * bytes_per_contact);
  append_header(out);
  for (const Qso& q : contacts) append_contact(out, q, false, nick);
  return out;
}

std::string write_adif_for_swl_page(const CardList& cards, std::span<const std::size_t> rows) {
  return write_cards(cards, rows);
}

std::string write_adif_for_card_page(const CardList& cards, std::span<const std::size_t> rows) {
  return write_cards(cards, rows);
}

}  // namespace quiravel
