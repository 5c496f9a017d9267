// Title case of country names. Country names reach us from other stations' cards, sometimes
// all in capitals; the readable form follows the Unicode case mappings of whatever script the
// name is written in.

#include <vector>

#include "adif/convert.hpp"
#include "adif/unicode_case.hpp"
#include "model/text.hpp"

namespace quiravel {

namespace {

constexpr char32_t capital_sigma = 0x3A3;
constexpr char32_t small_sigma = 0x3C3;
constexpr char32_t final_small_sigma = 0x3C2;

// Letters, digits and the apostrophe make up a word, and so do combining marks (an accent
// written after its letter stays in the letter's word); anything else ends it.
bool is_word_char(char32_t c) noexcept {
  if (c < 0x80) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '\'';
  }
  return is_unicode_letter_mark_or_number(c);
}

// Whether the capital sigma at `i` ends a word, where Greek writes the final form: a cased
// letter before it and none after it, characters that case ignores skipped on both sides.
bool is_final_sigma(const std::vector<char32_t>& text, std::size_t i) noexcept {
  bool after_cased = false;
  for (std::size_t k = i; k-- > 0;) {
    if (is_unicode_case_ignorable(text[k])) continue;
    after_cased = is_unicode_cased(text[k]);
    break;
  }
  if (!after_cased) return false;
  for (std::size_t k = i + 1; k < text.size(); ++k) {
    if (is_unicode_case_ignorable(text[k])) continue;
    return !is_unicode_cased(text[k]);
  }
  return true;
}

}  // namespace

std::string country_title_case(std::string_view s) {
  bool ascii = true;
  for (const char c : s) {
    if (c >= 'a' && c <= 'z') return std::string(s);
    ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  }
  if (ascii) {
    std::string out(s);
    bool in_word = false;
    for (char& c : out) {
      const bool word = is_word_char(static_cast<unsigned char>(c));
      if (word && in_word) c = ascii_lower(c);
      in_word = word;
    }
    return out;
  }

  std::vector<char32_t> text;
  std::vector<std::size_t> starts;
  text.reserve(s.size());
  starts.reserve(s.size() + 1);
  for (std::size_t pos = 0; pos < s.size();) {
    starts.push_back(pos);
    const char32_t c = next_code_point(s, pos);
    if (is_unicode_lowercase(c)) return std::string(s);
    text.push_back(c);
  }
  starts.push_back(s.size());

  std::string out;
  out.reserve(s.size() + 8);
  bool in_word = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    const bool word = is_word_char(c);
    if (!word) {
      out.append(s.substr(starts[i], starts[i + 1] - starts[i]));
    } else if (!in_word) {
      append_unicode_upper(out, c);
    } else if (c == capital_sigma) {
      append_utf8(out, is_final_sigma(text, i) ? final_small_sigma : small_sigma);
    } else {
      append_unicode_lower(out, c);
    }
    in_word = word;
  }
  return out;
}

}  // namespace quiravel
