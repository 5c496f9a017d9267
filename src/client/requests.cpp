/*
 * Turns login data, a contact and the caller's pairs into request bytes. The field builders return
 * ordered lists of raw values, and form_encode escapes them later, so a value encoded beforehand
 * would be encoded twice. The upload body takes its parts unescaped and relies on the boundary
 * being absent from them.
 */
#include "client/requests.hpp"

#include "model/text.hpp"
#include "model/time.hpp"

namespace quiravel {

namespace {

std::string two_digits(unsigned v) {
  std::string out;
  append_decimal(out, v % 100, 2);
  return out;
}

// Ends after one line break, so the caller adds either more part headers or the blank line before
// the value. The disposition brings its own quotes.
void append_part_head(std::string& out, std::string_view disposition) {
  out.append("--").append(upload_boundary).append("\r\n");
  out.append("Content-Disposition: form-data; name=").append(disposition).append("\r\n");
}

}  // namespace

std::string percent_encode(std::string_view s) {
  constexpr char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (const char c : s) {
    // Where char is signed, a byte above 0x7F is negative and would index outside the digits. As
    // unsigned, 0xE9 splits into 14 and 9, giving "%E9".
    const auto u = static_cast<unsigned char>(c);
    // Only the unreserved characters stand as they are.
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(digits[u >> 4]);
      out.push_back(digits[u & 0xF]);
    }
  }
  return out;
}

std::string form_encode(const FieldList& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // Even a pair with an empty name leaves "=" behind, so only the first goes without a
    // separator.
    if (!out.empty()) out.push_back('&');
    out.append(percent_encode(name)).push_back('=');
    out.append(percent_encode(value));
  }
  return out;
}

FieldList card_form_fields(const Credentials& who, const Qso& qso, std::string_view mode) {
  const Clock t = split_seconds(qso.when.secs);
  return {
      {"Username", who.call},
      {"Password", who.password},
      {"CallsignFrom", qso.call},
      {"QSOYear", std::to_string(t.date.year)},
      {"QSOMonth", two_digits(t.date.month)},
      {"QSODay", two_digits(t.date.day)},
      {"QSOHour", two_digits(t.hour)},
      {"QSOMinute", two_digits(t.minute)},
      {"QSOBand", qso.band},
      {"QSOMode", std::string(mode)},
  };
}

FieldList log_query_fields(const Credentials& who, const FieldList& extra) {
  FieldList out{{"UserName", who.call}, {"Password", who.password}};
  if (!who.nick.empty()) out.emplace_back("QTHNickname", who.nick);
  out.insert(out.end(), extra.begin(), extra.end());
  return out;
}

std::string multipart_body(std::string_view call, std::string_view password, std::string_view adif) {
  // A boundary inside a part would end it early. A built body is never empty, so an empty result
  // can only mean refusal.
  for (const std::string_view part : {call, password, adif}) {
    if (part.find(upload_boundary) != std::string_view::npos) return {};
  }
  std::string out;
  out.reserve(adif.size() + 512);
  append_part_head(out, "\"EQSL_USER\"");
  // The first line break closes the part's headers; the one after the value belongs to the next
  // boundary.
  out.append("\r\n").append(call).append("\r\n");
  append_part_head(out, "\"EQSL_PSWD\"");
  out.append("\r\n").append(password).append("\r\n");
  append_part_head(out, "\"Filename\"; filename=\"conferme.adi\"");
  out.append("Content-Type: text/plain\r\n\r\n");
  out.append(adif).append("\r\n");
  out.append("--").append(upload_boundary).append("--\r\n");
  return out;
}

}  // namespace quiravel
