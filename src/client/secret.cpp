#include "client/secret.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include "client/answers.hpp"
#include "model/text.hpp"

namespace quiravel {

namespace {

// How a text is read while looking for the secret.
enum class Reading : std::uint8_t {
  AsItStands,
  Decoded,             // character references and percent-encoding decoded, "+" kept
  DecodedPlusIsSpace,  // the same with "+" read as a space (form encoding)
};

// One unit of the text as read: the bytes it stands for and where it ends in the text.
struct Unit {
  std::array<char, 4> bytes{};
  std::uint8_t size = 0;
  std::size_t end = 0;
};

int hex_digit(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Longest run of digits read in a numeric character reference; longer ones are left as text.
constexpr std::size_t max_reference_digits = 8;

struct Reference {
  char32_t code_point;
  std::size_t end;
};

// The named references of HTML's Latin-1 set, U+00A0 to U+00FF in order. Their letter case
// matters ("&Uuml;" is not "&uuml;").
constexpr std::string_view latin1_names[] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
static_assert(std::size(latin1_names) == 0x100 - 0xA0);

// Longest name of a named reference that is looked up.
constexpr std::size_t max_reference_name = 6;

// The HTML character reference that starts at `at` (an "&"): "&#" with decimal or "&#x" with
// hexadecimal digits, the ";" optional after digits; the basic named ones in any letter case
// with their ";"; the Latin-1 names as written, the ";" optional (browsers read "&eacute" too).
std::optional<Reference> character_reference(std::string_view s, std::size_t at) noexcept {
  std::size_t i = at + 1;
  if (i < s.size() && s[i] == '#') {
    ++i;
    const bool hex = i < s.size() && (s[i] == 'x' || s[i] == 'X');
    if (hex) ++i;
    const std::size_t first = i;
    std::uint32_t value = 0;
    for (; i < s.size(); ++i) {
      const int d = hex ? hex_digit(s[i]) : (s[i] >= '0' && s[i] <= '9' ? s[i] - '0' : -1);
      if (d < 0) break;
      if (i - first == max_reference_digits) return std::nullopt;
      value = value * (hex ? 16u : 10u) + static_cast<std::uint32_t>(d);
    }
    if (i == first || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
    if (i < s.size() && s[i] == ';') ++i;
    return Reference{static_cast<char32_t>(value), i};
  }
  static constexpr struct {
    std::string_view name;
    char32_t code_point;
  } basic[] = {{"amp;", U'&'}, {"lt;", U'<'}, {"gt;", U'>'}, {"quot;", U'"'}, {"apos;", U'\''}, {"nbsp;", U'\u00A0'}};
  for (const auto& n : basic) {
    if (equals_ascii_nocase(s.substr(i, n.name.size()), n.name)) return Reference{n.code_point, i + n.name.size()};
  }
  std::size_t end = i;
  while (end < s.size() && end - i <= max_reference_name && is_ascii_alnum(s[end])) ++end;
  const std::string_view name = s.substr(i, end - i);
  for (std::size_t k = 0; k < std::size(latin1_names); ++k) {
    if (name == latin1_names[k]) {
      if (end < s.size() && s[end] == ';') ++end;
      return Reference{static_cast<char32_t>(0xA0 + k), end};
    }
  }
  return std::nullopt;
}

// Four hexadecimal digits at `at`, or nothing.
std::optional<std::uint32_t> hex4(std::string_view s, std::size_t at) noexcept {
  if (at + 4 > s.size()) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    const int d = hex_digit(s[at + k]);
    if (d < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint32_t>(d);
  }
  return value;
}

// The JSON string escape that starts at `at` (a backslash): "\/", "\\", "\"" and the other
// one-letter escapes, "\u" with four hexadecimal digits, a surrogate pair as one code point.
std::optional<Reference> json_escape(std::string_view s, std::size_t at) noexcept {
  if (at + 1 >= s.size()) return std::nullopt;
  switch (s[at + 1]) {
    case '"': return Reference{U'"', at + 2};
    case '\\': return Reference{U'\\', at + 2};
    case '/': return Reference{U'/', at + 2};
    case 'b': return Reference{U'\b', at + 2};
    case 'f': return Reference{U'\f', at + 2};
    case 'n': return Reference{U'\n', at + 2};
    case 'r': return Reference{U'\r', at + 2};
    case 't': return Reference{U'\t', at + 2};
    case 'u': break;
    default: return std::nullopt;
  }
  const auto unit = hex4(s, at + 2);
  if (!unit || *unit == 0 || (*unit >= 0xDC00 && *unit <= 0xDFFF)) return std::nullopt;
  if (*unit < 0xD800 || *unit > 0xDBFF) return Reference{static_cast<char32_t>(*unit), at + 6};
  if (at + 7 >= s.size() || s[at + 6] != '\\' || s[at + 7] != 'u') return std::nullopt;
  const auto low = hex4(s, at + 8);
  if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
  return Reference{static_cast<char32_t>(0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00)), at + 12};
}

// Most layers of percent-encoding read at one place: "%2F", "%252F", "%25252F".
constexpr int max_percent_layers = 3;

// The byte that percent-encoding at `at` (a "%" and two hexadecimal digits) stands for, and
// where it ends; a "%" that comes out of it is read again with the two digits that follow, so a
// text encoded twice ("%252F", "/" through "%2F") reads as the byte at the bottom.
std::optional<std::pair<char, std::size_t>> percent_escape(std::string_view s, std::size_t at) noexcept {
  if (at + 2 >= s.size() || hex_digit(s[at + 1]) < 0 || hex_digit(s[at + 2]) < 0) return std::nullopt;
  char byte = static_cast<char>(hex_digit(s[at + 1]) * 16 + hex_digit(s[at + 2]));
  std::size_t end = at + 3;
  for (int layer = 1; layer < max_percent_layers && byte == '%' && end + 1 < s.size() && hex_digit(s[end]) >= 0 &&
                      hex_digit(s[end + 1]) >= 0;
       ++layer) {
    byte = static_cast<char>(hex_digit(s[end]) * 16 + hex_digit(s[end + 1]));
    end += 2;
  }
  return std::pair{byte, end};
}

// The UTF-8 bytes of a code point that `character_reference` accepted (no surrogate, at most
// U+10FFFF).
void put_utf8(Unit& u, char32_t cp) noexcept {
  const auto byte = [](std::uint32_t v) { return static_cast<char>(v); };
  if (cp < 0x80) {
    u.bytes = {byte(cp), 0, 0, 0};
    u.size = 1;
  } else if (cp < 0x800) {
    u.bytes = {byte(0xC0 | (cp >> 6)), byte(0x80 | (cp & 0x3F)), 0, 0};
    u.size = 2;
  } else if (cp < 0x10000) {
    u.bytes = {byte(0xE0 | (cp >> 12)), byte(0x80 | ((cp >> 6) & 0x3F)), byte(0x80 | (cp & 0x3F)), 0};
    u.size = 3;
  } else {
    u.bytes = {byte(0xF0 | (cp >> 18)), byte(0x80 | ((cp >> 12) & 0x3F)), byte(0x80 | ((cp >> 6) & 0x3F)),
               byte(0x80 | (cp & 0x3F))};
    u.size = 4;
  }
}

Unit read_unit(std::string_view s, std::size_t at, Reading reading) {
  Unit u;
  const char c = s[at];
  if (reading != Reading::AsItStands) {
    std::optional<Reference> ref;
    if (c == '&') {
      ref = character_reference(s, at);
    } else if (c == '\\') {
      ref = json_escape(s, at);
    } else if (c == '%') {
      if (const auto p = percent_escape(s, at)) {
        u.bytes[0] = p->first;
        u.size = 1;
        u.end = p->second;
        return u;
      }
    } else if (c == '+' && reading == Reading::DecodedPlusIsSpace) {
      u.bytes[0] = ' ';
      u.size = 1;
      u.end = at + 1;
      return u;
    }
    if (ref) {
      put_utf8(u, ref->code_point);
      u.end = ref->end;
      return u;
    }
  }
  u.bytes[0] = c;
  u.size = 1;
  u.end = at + 1;
  return u;
}

// Finds a pattern in a stream of bytes (Knuth-Morris-Pratt), remembering where in the text
// each byte of a possible match came from.
class StreamFinder {
 public:
  explicit StreamFinder(std::string_view pattern) : pattern_(pattern), fail_(pattern.size(), 0), origins_(pattern.size(), 0) {
    for (std::size_t i = 1, k = 0; i < pattern_.size(); ++i) {
      while (k > 0 && pattern_[i] != pattern_[k]) k = fail_[k - 1];
      if (pattern_[i] == pattern_[k]) ++k;
      fail_[i] = k;
    }
  }

  void reset() noexcept {
    matched_ = 0;
    fed_ = 0;
  }

  // Feeds one byte that the text unit starting at `origin` stands for; when it completes a
  // match, returns the origin of the match's first byte.
  std::optional<std::size_t> feed(char byte, std::size_t origin) noexcept {
    const std::size_t m = pattern_.size();
    origins_[fed_ % m] = origin;
    ++fed_;
    while (matched_ > 0 && pattern_[matched_] != byte) matched_ = fail_[matched_ - 1];
    if (pattern_[matched_] == byte) ++matched_;
    if (matched_ < m) return std::nullopt;
    matched_ = fail_[m - 1];
    return origins_[(fed_ - m) % m];
  }

 private:
  std::string_view pattern_;
  std::vector<std::size_t> fail_;
  std::vector<std::size_t> origins_;  // ring of the origins of the last bytes fed
  std::size_t matched_ = 0;
  std::uint64_t fed_ = 0;
};

// Appends the places of `form` in `text` read as `reading`.
void find_form(std::string_view text, std::string_view form, Reading reading, std::vector<TextSpan>& out) {
  StreamFinder finder(form);
  for (std::size_t i = 0; i < text.size();) {
    const Unit u = read_unit(text, i, reading);
    for (std::uint8_t k = 0; k < u.size; ++k) {
      if (const auto begin = finder.feed(u.bytes[k], i)) out.push_back({*begin, u.end});
    }
    i = u.end;
  }
}

int base64_value(char c) noexcept {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;  // standard and URL-safe alphabets alike
  if (c == '/' || c == '_') return 63;
  return -1;
}

// Whether the base64 characters of `run`, read from its start, decode to bytes holding the
// secret.
bool decodes_to_secret(std::string_view run, StreamFinder& finder) {
  finder.reset();
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : run) {
    bits = (bits << 6) | static_cast<std::uint32_t>(base64_value(c));
    count += 6;
    if (count >= 8) {
      count -= 8;
      if (finder.feed(static_cast<char>((bits >> count) & 0xFF), 0)) return true;
    }
  }
  return false;
}

// Appends every run of base64 characters (with its "=" padding) that holds the secret at any
// of the four alignments: the run may begin before the encoded value does.
void find_base64(std::string_view text, std::string_view secret, std::vector<TextSpan>& out) {
  StreamFinder finder(secret);
  const std::size_t shortest = (secret.size() * 4 + 2) / 3;
  std::size_t i = 0;
  while (i < text.size()) {
    if (base64_value(text[i]) < 0) {
      ++i;
      continue;
    }
    const std::size_t begin = i;
    while (i < text.size() && base64_value(text[i]) >= 0) ++i;
    std::size_t end = i;
    while (end < text.size() && text[end] == '=') ++end;
    const std::string_view run = text.substr(begin, i - begin);
    for (std::size_t skip = 0; skip < 4 && run.size() >= skip + shortest; ++skip) {
      if (decodes_to_secret(run.substr(skip), finder)) {
        out.push_back({begin, end});
        break;
      }
    }
    i = end;
  }
}

// Merges the sorted spans of one more search into the sorted list.
void merge_spans(std::vector<TextSpan>& all, std::vector<TextSpan>& more) {
  if (more.empty()) return;
  const auto middle = static_cast<std::ptrdiff_t>(all.size());
  all.insert(all.end(), more.begin(), more.end());
  std::inplace_merge(all.begin(), all.begin() + middle, all.end(),
                     [](const TextSpan& a, const TextSpan& b) { return a.begin < b.begin; });
  more.clear();
}

}  // namespace

std::size_t secret_form_reach(std::string_view secret) noexcept {
  // The widest form is a numeric character reference per byte: "&#x" and eight digits and ";".
  // The others are narrower per byte: a JSON surrogate pair (12 for 4), a named reference (8
  // for 2), percent-encoding three times over (7 for 1).
  return secret.size() * (3 + max_reference_digits + 1) + 16;
}

HiddenText hide_secret(std::string_view text, std::string_view secret) {
  HiddenText out;
  if (secret.empty()) {
    out.text = std::string(text);
    return out;
  }
  std::vector<TextSpan> found;
  std::vector<TextSpan> more;
  // The secret also as the page reader folds white space and drops what looks like a tag.
  const std::string folded = html_to_text(secret);
  std::vector<std::string_view> forms{secret};
  if (!folded.empty() && folded != secret) forms.push_back(folded);
  for (const std::string_view form : forms) {
    find_form(text, form, Reading::AsItStands, more);
    merge_spans(found, more);
    find_form(text, form, Reading::Decoded, more);
    merge_spans(found, more);
    if (form.find(' ') != std::string_view::npos) {
      find_form(text, form, Reading::DecodedPlusIsSpace, more);
      merge_spans(found, more);
    }
  }
  find_base64(text, secret, more);
  merge_spans(found, more);

  // Overlapping and touching places become one.
  for (const TextSpan& s : found) {
    if (!out.spans.empty() && s.begin <= out.spans.back().end) {
      out.spans.back().end = std::max(out.spans.back().end, s.end);
    } else {
      out.spans.push_back(s);
    }
  }
  if (out.spans.empty()) {
    out.text = std::string(text);
    return out;
  }
  out.text.reserve(text.size());
  std::size_t at = 0;
  for (const TextSpan& s : out.spans) {
    out.text.append(text.substr(at, s.begin - at));
    out.text.append("***");
    at = s.end;
  }
  out.text.append(text.substr(at));
  return out;
}

}  // namespace quiravel
