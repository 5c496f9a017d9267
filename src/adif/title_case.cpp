// Title case of country names. Country names reach us from other stations' cards, sometimes
// all in capitals; a readable form needs the case mappings of the scripts such names are
// written in: Latin (Latin-1 and Latin Extended-A), Greek and Cyrillic. Characters outside
// those blocks are left as they are.

#include "adif/convert.hpp"
#include "model/text.hpp"

namespace quiravel {

namespace {

bool odd(char32_t c) noexcept { return (c & 1u) != 0; }
bool in(char32_t c, char32_t lo, char32_t hi) noexcept { return c >= lo && c <= hi; }

// Unicode lower case (the Lowercase property) within the covered blocks.
bool is_lower(char32_t c) noexcept {
  if (c < 0x80) return in(c, 'a', 'z');
  if (c < 0x100) return c == 0xAA || c == 0xB5 || c == 0xBA || in(c, 0xDF, 0xF6) || in(c, 0xF8, 0xFF);
  if (c < 0x180) {
    if (c <= 0x137) return odd(c);
    if (c == 0x138 || c == 0x149 || c == 0x17F) return true;
    if (c <= 0x148) return !odd(c);
    if (c <= 0x177) return odd(c);
    if (c == 0x178) return false;
    return !odd(c);  // 0x179..0x17E
  }
  if (in(c, 0x370, 0x3FF)) {
    switch (c) {
      case 0x371: case 0x373: case 0x377: case 0x37A: case 0x37B: case 0x37C: case 0x37D: case 0x390:
      case 0x3D0: case 0x3D1: case 0x3D5: case 0x3D6: case 0x3D7: case 0x3F0: case 0x3F1: case 0x3F2:
      case 0x3F3: case 0x3F5: case 0x3F8: case 0x3FB: case 0x3FC:
        return true;
      default:
        return in(c, 0x3AC, 0x3CE) || (in(c, 0x3D8, 0x3EF) && odd(c));
    }
  }
  if (in(c, 0x400, 0x52F)) {
    if (c <= 0x42F) return false;
    if (c <= 0x45F) return true;
    if (in(c, 0x460, 0x481) || in(c, 0x48A, 0x4BF) || in(c, 0x4D0, 0x52F)) return odd(c);
    if (in(c, 0x4C1, 0x4CE)) return !odd(c);
    return c == 0x4CF;
  }
  return false;
}

// Letters, digits and the apostrophe continue a word; anything else ends it. Outside the
// covered blocks only white space and general punctuation end a word, so combining accents
// and letters of other scripts stay inside their word.
bool is_word_char(char32_t c) noexcept {
  if (c < 0x80) return in(c, 'a', 'z') || in(c, 'A', 'Z') || in(c, '0', '9') || c == '\'';
  if (c < 0x100) {
    return c == 0xAA || c == 0xB2 || c == 0xB3 || c == 0xB5 || c == 0xB9 || c == 0xBA || in(c, 0xBC, 0xBE) ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7);
  }
  if (c < 0x180) return true;
  if (in(c, 0x370, 0x3FF)) {
    switch (c) {
      case 0x375: case 0x378: case 0x379: case 0x37E: case 0x380: case 0x381: case 0x382: case 0x383:
      case 0x384: case 0x385: case 0x387: case 0x38B: case 0x38D: case 0x3A2: case 0x3F6:
        return false;
      default:
        return true;
    }
  }
  if (in(c, 0x400, 0x52F)) return c != 0x482;
  return !is_unicode_space(c) && !in(c, 0x2000, 0x206F);
}

// The lower-case form of an upper-case letter of the covered blocks; other characters map to
// themselves. U+0130 is the one letter whose lower case is two characters.
char32_t to_lower(char32_t c) noexcept {
  if (c < 0x80) return in(c, 'A', 'Z') ? c + 32 : c;
  if (c < 0x100) return (in(c, 0xC0, 0xDE) && c != 0xD7) ? c + 32 : c;
  if (c < 0x180) {
    if (c <= 0x137 || in(c, 0x14A, 0x177)) return (!odd(c) && c != 0x130) ? c + 1 : c;
    if (in(c, 0x139, 0x148) || in(c, 0x179, 0x17E)) return odd(c) ? c + 1 : c;
    return c == 0x178 ? 0xFF : c;
  }
  if (in(c, 0x370, 0x3FF)) {
    switch (c) {
      case 0x370: case 0x372: case 0x376: case 0x3F7: case 0x3FA: return c + 1;
      case 0x37F: return 0x3F3;
      case 0x386: return 0x3AC;
      case 0x38C: return 0x3CC;
      case 0x3CF: return 0x3D7;
      case 0x3F4: return 0x3B8;
      case 0x3F9: return 0x3F2;
      default: break;
    }
    if (in(c, 0x388, 0x38A)) return c + 37;
    if (in(c, 0x38E, 0x38F)) return c + 63;
    if (in(c, 0x391, 0x3AB) && c != 0x3A2) return c + 32;
    if (in(c, 0x3D8, 0x3EF) && !odd(c)) return c + 1;
    if (in(c, 0x3FD, 0x3FF)) return c - 130;
    return c;
  }
  if (in(c, 0x400, 0x52F)) {
    if (c <= 0x40F) return c + 80;
    if (c <= 0x42F) return c + 32;
    if (in(c, 0x460, 0x481) || in(c, 0x48A, 0x4BF) || in(c, 0x4D0, 0x52F)) return odd(c) ? c : c + 1;
    if (c == 0x4C0) return 0x4CF;
    if (in(c, 0x4C1, 0x4CE)) return odd(c) ? c + 1 : c;
  }
  return c;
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
  std::size_t pos = 0;
  while (pos < s.size()) {
    if (is_lower(next_code_point(s, pos))) return std::string(s);
  }

  std::string out;
  out.reserve(s.size());
  bool in_word = false;
  pos = 0;
  while (pos < s.size()) {
    const std::size_t start = pos;
    const char32_t c = next_code_point(s, pos);
    const bool word = is_word_char(c);
    // With no lower-case letter in the text, a letter that begins a word is already in upper
    // case (or has no case) and stays as written.
    if (word && in_word) {
      if (c == 0x130) {
        out.push_back('i');
        append_utf8(out, 0x307);
      } else if (const char32_t lower = to_lower(c); lower != c) {
        append_utf8(out, lower);
      } else {
        out.append(s.substr(start, pos - start));
      }
    } else {
      out.append(s.substr(start, pos - start));
    }
    in_word = word;
  }
  return out;
}

}  // namespace quiravel
