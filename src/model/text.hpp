#pragma once
// Small text conversions shared by the whole program. Texts are UTF-8 in std::string;
// letter-case changes of calls, bands, modes and ADIF names touch ASCII letters only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quiravel {

// --- UTF-8 -------------------------------------------------------------------------------

// True when `s` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool is_valid_utf8(std::string_view s) noexcept;

// `s` with every ill-formed sequence replaced by U+FFFD, one replacement per maximal ill-formed
// subpart (the usual "lossy" decoding). Valid input comes back unchanged.
std::string to_valid_utf8(std::string_view s);

// Replaces ill-formed sequences of `s` in place; does nothing (and allocates nothing) when the
// text is already valid.
void make_valid_utf8(std::string& s);

// Decodes one code point of valid UTF-8 at `pos` (which must lie inside `s`) and advances `pos`.
// On an ill-formed sequence returns U+FFFD and advances past its maximal subpart (at least one
// byte).
char32_t next_code_point(std::string_view s, std::size_t& pos) noexcept;

// Appends the UTF-8 form of `cp` (U+FFFD for surrogates and values past U+10FFFF).
void append_utf8(std::string& out, char32_t cp);

// A byte that continues a multi-byte character (10xxxxxx): no character starts there.
constexpr bool is_continuation_byte(char c) noexcept { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Number of code points of a valid UTF-8 text.
std::size_t count_chars(std::string_view s) noexcept;

// Appends `v` in decimal, with leading zeros up to `min_width` digits.
void append_decimal(std::string& out, std::uint64_t v, int min_width = 0);

// --- white space -------------------------------------------------------------------------

// Unicode White_Space: the space characters of values (ADIF values, search texts).
bool is_unicode_space(char32_t cp) noexcept;
// ASCII white space: space, tab, line feed, vertical tab, form feed, carriage return.
constexpr bool is_ascii_space(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

namespace text_detail {
// The walk over the characters at both ends, for texts the inline tests below cannot settle.
std::string_view trim_unicode_space_walk(std::string_view s) noexcept;
}  // namespace text_detail

// `s` without leading and trailing Unicode White_Space (the input must be valid UTF-8). Most
// texts begin and end with printable ASCII, which can neither be white space nor part of a
// multi-byte character: two byte tests settle those without a call, which keeps the cost per
// value low in the ADIF reader and the country lookup.
inline std::string_view trim_unicode_space(std::string_view s) noexcept {
  const auto plain = [](char c) { return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x80; };
  if (!s.empty() && plain(s.front()) && plain(s.back())) return s;
  return text_detail::trim_unicode_space_walk(s);
}
// `s` without leading and trailing ASCII white space (all of it lies at or below 0x20).
constexpr std::string_view trim_ascii_space(std::string_view s) noexcept {
  if (s.empty() || (static_cast<unsigned char>(s.front()) > 0x20 && static_cast<unsigned char>(s.back()) > 0x20)) {
    return s;
  }
  std::size_t b = 0;
  std::size_t e = s.size();
  while (b < e && is_ascii_space(s[b])) ++b;
  while (e > b && is_ascii_space(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// --- ASCII letter case -------------------------------------------------------------------

constexpr bool is_ascii_alnum(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

constexpr char ascii_upper(char c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char ascii_lower(char c) noexcept {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
std::string to_ascii_upper(std::string_view s);
std::string to_ascii_lower(std::string_view s);
inline void ascii_upper_in_place(std::string& s) noexcept {
  for (char& c : s) c = ascii_upper(c);
}
inline void ascii_lower_in_place(std::string& s) noexcept {
  for (char& c : s) c = ascii_lower(c);
}
bool equals_ascii_nocase(std::string_view a, std::string_view b) noexcept;

// --- conversions named by the program's rules --------------------------------------------

// One character for each input character: A-Z, a-z, 0-9 and '_' stay, anything else ('/',
// space, '-', any non-ASCII character) becomes '-'. Safe as a file-name part on any system.
std::string sanitize_file_part(std::string_view s);

// One character for each input character: U+0020..U+007E stay, everything else becomes '?'.
// The result is pure printable ASCII, so no CR, LF or control byte survives.
std::string printable_ascii(std::string_view s);

// Reads each byte as the code point of the same number (ISO 8859-1) and returns UTF-8.
std::string latin1_to_string(std::string_view bytes);

// The first `n` characters of `s` (the whole text when shorter); never cuts a character.
std::string take_chars(std::string_view s, std::size_t n);

// The most characters kept of a text that an answer of the service put into the program's
// data: a warning kept as a card's note, a message in the activity log, the status line or a
// card's image error. Real ones are a line or two; a hostile or broken answer can be any size.
inline constexpr std::size_t stored_text_max_chars = 2000;

// `s` when it has at most `max_chars` characters (`max_chars` at least 1); otherwise its first
// `max_chars` - 1 characters and "…". Reads no further than the cut, so a huge text costs no
// more than a short one.
std::string bounded_text(std::string_view s, std::size_t max_chars);
void bound_text(std::string& s, std::size_t max_chars);

}  // namespace quiravel
