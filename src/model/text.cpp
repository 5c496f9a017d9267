/*
 * Decodes, repairs, measures, trims and cuts UTF-8 text, with a few conversions to ASCII and from
 * Latin-1. The decoding rests on sequence_length, which either accepts a whole sequence or tells
 * how many bytes to skip. next_code_point turns that answer into a code point and a new position,
 * so the loops built on it move on by at least one byte and end on malformed input too. Positions
 * and cuts are byte offsets; limits named in characters are counted by decoding. No state is kept
 * between calls.
 */
#include "model/text.hpp"

#include <cstring>
#include <optional>

namespace quiravel {

namespace {

constexpr char32_t replacement = 0xFFFD;

// Length of the well-formed sequence starting at s[pos], or 0 when it is ill-formed; `bad`
// receives the length of the maximal ill-formed subpart to skip (at least 1).
std::size_t sequence_length(std::string_view s, std::size_t pos, std::size_t& bad) noexcept {
  const auto b0 = static_cast<unsigned char>(s[pos]);
  bad = 1;
  if (b0 < 0x80) return 1;
  std::size_t need = 0;
  // lo and hi bound the second byte only. E0 needs at least A0 and F0 at least 90, or the value
  // would fit a shorter form; ED stops at 9F to keep surrogates out, and F4 at 8F to stay within
  // U+10FFFF.
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
  } else if (b0 == 0xE0) {
    need = 2, lo = 0xA0;
  } else if ((b0 >= 0xE1 && b0 <= 0xEC) || b0 == 0xEE || b0 == 0xEF) {
    need = 2;
  } else if (b0 == 0xED) {
    need = 2, hi = 0x9F;
  } else if (b0 == 0xF0) {
    need = 3, lo = 0x90;
  } else if (b0 >= 0xF1 && b0 <= 0xF3) {
    need = 3;
  } else if (b0 == 0xF4) {
    need = 3, hi = 0x8F;
  } else {
    // 80..BF only continue a sequence, C0 and C1 would start overlong forms, and F5..FF lie past
    // U+10FFFF; `bad` stays 1.
    return 0;
  }
  for (std::size_t i = 1; i <= need; ++i) {
    if (pos + i >= s.size()) return 0;
    const auto b = static_cast<unsigned char>(s[pos + i]);
    const unsigned char l = (i == 1) ? lo : 0x80;
    const unsigned char h = (i == 1) ? hi : 0xBF;
    if (b < l || b > h) return 0;
    // The bytes accepted so far are skipped together if the next one fails: E2 82 41 ends with
    // `bad` = 2, and 41 is then read afresh as "A".
    bad = i + 1;
  }
  return need + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view s) noexcept {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    // Fast path over ASCII, eight bytes at a time.
    while (i + 8 <= n) {
      std::uint64_t w = 0;
      std::memcpy(&w, s.data() + i, 8);
      // The mask tests the top bit of all eight bytes at once, so byte order does not matter. On a
      // hit the code below takes one character and the fast path is tried again.
      if (w & 0x8080808080808080ULL) break;
      i += 8;
    }
    if (i >= n) break;
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t bad = 0;
    const std::size_t len = sequence_length(s, i, bad);
    if (len == 0) return false;
    i += len;
  }
  return true;
}

std::string to_valid_utf8(std::string_view s) {
  std::string out;
  // Only a first estimate: a replacement takes three bytes, so a single bad byte makes the text
  // grow.
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t bad = 0;
    const std::size_t len = sequence_length(s, i, bad);
    if (len == 0) {
      append_utf8(out, replacement);
      i += bad;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

void make_valid_utf8(std::string& s) {
  // The repaired text is built in a separate string before the assignment, so the view of `s`
  // stays valid while it is read.
  if (!is_valid_utf8(s)) s = to_valid_utf8(s);
}

char32_t next_code_point(std::string_view s, std::size_t& pos) noexcept {
  std::size_t bad = 0;
  const std::size_t len = sequence_length(s, pos, bad);
  if (len == 0) {
    pos += bad;
    return replacement;
  }
  const auto b0 = static_cast<unsigned char>(s[pos]);
  char32_t cp = 0;
  switch (len) {
    case 1: cp = b0; break;
    case 2: cp = b0 & 0x1Fu; break;
    case 3: cp = b0 & 0x0Fu; break;
    default: cp = b0 & 0x07u; break;
  }
  // Each continuation byte adds six bits. E2 82 AC starts as 2, becomes 0x82 and ends as 0x20AC.
  for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[pos + k]) & 0x3Fu);
  pos += len;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = replacement;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void append_decimal(std::string& out, std::uint64_t v, int min_width) {
  // The largest 64-bit value has 20 digits. Digits are stored lowest first and copied out
  // backwards: 7 with width 2 is stored as "7", "0" and comes out as "07".
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n < min_width && n < 24) buf[n++] = '0';
  while (n > 0) out.push_back(buf[--n]);
}

std::size_t count_chars(std::string_view s) noexcept {
  std::size_t n = 0;
  // Counts the bytes that start a character. On ill-formed text this can differ from a
  // next_code_point walk: a stray 80 counts as none here but as one there.
  for (const char c : s) n += !is_continuation_byte(c);
  return n;
}

bool is_unicode_space(char32_t cp) noexcept {
  switch (cp) {
    case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0:
    case 0x1680: case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000:
      return true;
    default:
      return cp >= 0x2000 && cp <= 0x200A;
  }
}

std::string_view text_detail::trim_unicode_space_walk(std::string_view s) noexcept {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t p = begin;
    if (!is_unicode_space(next_code_point(s, p))) break;
    begin = p;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && is_continuation_byte(s[start])) --start;
    std::size_t p = start;
    // Decoding can stop short of `end` when the tail is ill-formed, as with a space followed by a
    // stray 80; trimming then stops, so that byte is kept.
    if (!is_unicode_space(next_code_point(s, p)) || p != end) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::string to_ascii_upper(std::string_view s) {
  std::string out(s);
  ascii_upper_in_place(out);
  return out;
}

std::string to_ascii_lower(std::string_view s) {
  std::string out(s);
  ascii_lower_in_place(out);
  return out;
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) noexcept {
  // ASCII case changes never alter the length, so different sizes settle the answer.
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

std::string sanitize_file_part(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (keep) {
      out.push_back(c);
      ++i;
    } else {
      (void)next_code_point(s, i);
      // `i` has already moved past the whole character, so "é" gives one dash although it takes
      // two bytes.
      out.push_back('-');
    }
  }
  return out;
}

std::string printable_ascii(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const char32_t cp = next_code_point(s, i);
    out.push_back(cp >= 0x20 && cp <= 0x7E ? static_cast<char>(cp) : '?');
  }
  return out;
}

std::string latin1_to_string(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8);
  // The cast must come first: where char is signed, byte E9 would otherwise widen to a huge value
  // and come out as U+FFFD.
  for (const char c : bytes) append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

namespace {

// Where `s` must be cut to keep at most `max_chars` characters with "…" standing for the rest;
// none when it fits whole.
std::optional<std::size_t> bounded_cut(std::string_view s, std::size_t max_chars) noexcept {
  if (s.size() <= max_chars) return std::nullopt;  // never more characters than bytes
  std::size_t i = 0;
  std::size_t before_last = 0;
  for (std::size_t taken = 0; taken < max_chars; ++taken) {
    if (i == s.size()) return std::nullopt;
    before_last = i;
    (void)next_code_point(s, i);
  }
  // Exactly `max_chars` characters fit whole even when they take more bytes: "ééé" with a limit of
  // 3 passes the size test above and ends here.
  if (i == s.size()) return std::nullopt;
  // Cutting before the last character taken leaves room for the mark: "abcd" with a limit of 3 is
  // cut at 2 and becomes "ab…".
  return before_last;
}

constexpr std::string_view cut_mark = "\u2026";

}  // namespace

std::string bounded_text(std::string_view s, std::size_t max_chars) {
  const auto cut = bounded_cut(s, max_chars);
  if (!cut) return std::string(s);
  std::string out(s.substr(0, *cut));
  out += cut_mark;
  return out;
}

void bound_text(std::string& s, std::size_t max_chars) {
  const auto cut = bounded_cut(s, max_chars);
  if (!cut) return;
  s.resize(*cut);
  s += cut_mark;
  // Asks for the spare memory back, since resize keeps the capacity of the long text.
  s.shrink_to_fit();
}

std::string take_chars(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  std::size_t taken = 0;
  while (i < s.size() && taken < n) {
    (void)next_code_point(s, i);
    ++taken;
  }
  return std::string(s.substr(0, i));
}

}  // namespace quiravel
