#include "client/answers.hpp"

#include <algorithm>
#include <limits>

#include "client/secret.hpp"
#include "i18n/tr.hpp"
#include "model/text.hpp"

namespace quiravel {

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::size_t short_text_chars = 180;

// Position of `needle` (given in lower case) in `hay` from `from`, ASCII letters compared
// without case. The needles are short markers, so this is linear in the text; the places where
// the first letter occurs are found with the library's character search.
std::size_t find_nocase(std::string_view hay, std::string_view needle, std::size_t from = 0) noexcept {
  if (needle.empty() || needle.size() > hay.size()) return npos;
  const char lower = needle.front();
  const char upper = ascii_upper(lower);
  const std::size_t last = hay.size() - needle.size();
  std::size_t next_lower = hay.find(lower, from);
  std::size_t next_upper = upper == lower ? npos : hay.find(upper, from);
  for (;;) {
    const std::size_t i = std::min(next_lower, next_upper);
    if (i == npos || i > last) return npos;
    if (equals_ascii_nocase(hay.substr(i + 1, needle.size() - 1), needle.substr(1))) return i;
    if (i == next_lower) next_lower = hay.find(lower, i + 1);
    if (i == next_upper) next_upper = hay.find(upper, i + 1);
  }
}

bool contains_nocase(std::string_view hay, std::string_view needle) noexcept { return find_nocase(hay, needle) != npos; }

// Whether `word` (lower case) stands in `text` as a word of its own: "down", not "download".
bool contains_word_nocase(std::string_view text, std::string_view word) noexcept {
  for (std::size_t p = find_nocase(text, word); p != npos; p = find_nocase(text, word, p + 1)) {
    const bool starts = p == 0 || !is_ascii_alnum(text[p - 1]);
    const bool ends = p + word.size() == text.size() || !is_ascii_alnum(text[p + word.size()]);
    if (starts && ends) return true;
  }
  return false;
}

// The body as valid UTF-8, made so in place: a copy is made only when it holds ill-formed
// sequences (rarely), and the original is let go at once.
std::string decoded(std::string body) {
  make_valid_utf8(body);
  return body;
}

// Appends text while folding every run of white space into one space, none at either end.
// Bytes that are not valid UTF-8 are copied as they stand.
class FoldingWriter {
 public:
  explicit FoldingWriter(std::string& out) : out_(out) {}

  void text(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
      // A run of printable ASCII, the common case, in one piece.
      std::size_t run = i;
      while (run < s.size() && static_cast<unsigned char>(s[run]) > 0x20 && static_cast<unsigned char>(s[run]) < 0x80) ++run;
      if (run > i) {
        put(s.substr(i, run - i));
        i = run;
        continue;
      }
      const std::size_t start = i;
      const char32_t cp = next_code_point(s, i);
      if (is_unicode_space(cp)) {
        space();
      } else {
        put(s.substr(start, i - start));
      }
    }
  }

  // A tag reads as white space.
  void space() noexcept { gap_ = !out_.empty(); }

 private:
  void put(std::string_view piece) {
    if (gap_) out_.push_back(' ');
    gap_ = false;
    out_.append(piece);
  }

  std::string& out_;
  bool gap_ = false;
};

// `plain` with the secret hidden in at least its first `chars` characters as they will be
// shown, a hidden place counting as its three stars. Only a part of the text a little longer
// than that is searched, and what lies beyond it is left out: when hiding shortened the part so
// much that what is shown comes close to its end, twice as much is searched again.
std::string hidden_prefix(std::string_view plain, std::string_view secret, std::size_t chars) {
  const std::size_t reach = secret_form_reach(secret);
  for (std::size_t window = 4096;; window *= 2) {
    if (window >= plain.size()) return hide_secret(plain, secret).text;
    std::size_t cut = window;
    while (cut > 0 && is_continuation_byte(plain[cut])) --cut;
    const std::string_view part = plain.substr(0, cut);
    HiddenText hidden = hide_secret(part, secret);
    // Where what is shown ends in `part`.
    std::size_t at = 0;
    std::size_t shown = 0;
    std::size_t next_span = 0;
    while (at < part.size() && shown < chars) {
      if (next_span < hidden.spans.size() && hidden.spans[next_span].begin == at) {
        shown += 3;
        at = hidden.spans[next_span++].end;
        continue;
      }
      const std::size_t stop = next_span < hidden.spans.size() ? hidden.spans[next_span].begin : part.size();
      while (at < stop && shown < chars) {
        (void)next_code_point(part, at);
        ++shown;
      }
    }
    if (at + reach <= part.size()) return std::move(hidden.text);
  }
}

ClientError unexpected_page(std::string_view plain, std::string_view secret) {
  return {ClientErrorKind::Unexpected, shown_detail(plain, secret)};
}

// A decimal unsigned 32-bit number with an optional leading "+".
std::optional<std::uint32_t> read_count(std::string_view word) noexcept {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  if (word.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : word) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// Sums that a hostile reply cannot wrap around.
std::uint32_t add_saturating(std::uint32_t a, std::uint32_t b) noexcept {
  return b > std::numeric_limits<std::uint32_t>::max() - a ? std::numeric_limits<std::uint32_t>::max() : a + b;
}

// The plain-text classification of `classify_page`, for readers that have the plain text
// already.
std::optional<ClientError> classify_plain(std::string_view plain, std::string_view secret) {
  if (contains_nocase(plain, "not yet logged in") || contains_nocase(plain, "no match on") ||
      contains_nocase(plain, "missing eqsl_pswd") || contains_nocase(plain, "no such username") ||
      contains_nocase(plain, "no such callsign")) {
    return ClientError{ClientErrorKind::LoginRejected, {}};
  }
  if (contains_nocase(plain, "overlapping accounts") || contains_nocase(plain, "multiple accounts match") ||
      contains_nocase(plain, "multiple users with same")) {
    return ClientError{ClientErrorKind::AmbiguousAccount, {}};
  }
  const std::size_t p = find_nocase(plain, "error:");
  if (p != npos) {
    std::string message = shown_detail(plain.substr(p + 6), secret);
    // "down" as a word: "download" says nothing about the service.
    if (contains_word_nocase(message, "down")) return ClientError{ClientErrorKind::ServiceDown, std::move(message)};
  }
  return std::nullopt;
}

// Where the line that starts at `from` ends, and where the next one begins: lines end at a line
// feed and at "<br>", "<BR>", "<br/>" and "<br />" (exactly these letter cases).
std::pair<std::size_t, std::size_t> next_line_break(std::string_view text, std::size_t from) noexcept {
  static constexpr std::string_view breaks[] = {"<br>", "<BR>", "<br/>", "<br />"};
  for (std::size_t p = text.find_first_of("\n<", from); p != npos; p = text.find_first_of("\n<", p + 1)) {
    if (text[p] == '\n') return {p, p + 1};
    for (const std::string_view br : breaks) {
      if (text.substr(p, br.size()) == br) return {p, p + br.size()};
    }
  }
  return {text.size(), npos};
}

// The texts after each "warning:" of a line (several warnings may share one line), trimmed.
void add_warnings(std::string_view plain, std::size_t first, std::string_view secret, std::vector<std::string>& out) {
  constexpr std::string_view marker = "warning:";
  for (std::size_t p = first; p != npos;) {
    const std::size_t start = p + marker.size();
    const std::size_t next = find_nocase(plain, marker, start);
    const std::string_view warning = trim_unicode_space(plain.substr(start, next == npos ? npos : next - start));
    // Kept as a card's note and an activity line: as long as the program keeps such texts.
    std::string kept = secret.empty() ? std::string(warning.substr(0, stored_text_max_chars * 4 + 4))
                                      : hidden_prefix(warning, secret, stored_text_max_chars);
    bound_text(kept, stored_text_max_chars);
    out.push_back(std::move(kept));
    p = next;
  }
}

}  // namespace

std::string html_to_text(std::string_view page) {
  std::string out;
  out.reserve(page.size());
  FoldingWriter writer(out);
  std::size_t i = 0;
  while (i < page.size()) {
    const std::size_t lt = page.find('<', i);
    if (lt == npos) {
      writer.text(page.substr(i));
      break;
    }
    writer.text(page.substr(i, lt - i));
    writer.space();
    std::size_t end = npos;
    if (page.substr(lt, 4) == "<!--") {
      const std::size_t close = page.find("-->", lt + 4);
      if (close != npos) end = close + 3;
    } else if (equals_ascii_nocase(page.substr(lt, 7), "<script")) {
      const std::size_t close = find_nocase(page, "</script>", lt + 7);
      if (close != npos) end = close + 9;
    } else {
      const std::size_t close = page.find('>', lt + 1);
      if (close != npos) end = close + 1;
    }
    if (end == npos) break;  // an unclosed tag swallows the rest
    i = end;
  }
  return out;
}

std::string short_text(std::string_view text) {
  const std::string valid = to_valid_utf8(text);
  const std::string_view t = trim_unicode_space(valid);
  if (t.empty()) return std::string(tr("pagina vuota"));
  return take_chars(t, short_text_chars);
}

std::string shown_detail(std::string_view plain, std::string_view secret) {
  if (secret.empty()) return short_text(plain.substr(0, short_text_chars * 4 + 64));
  // What is shown may start after a leading space.
  return short_text(hidden_prefix(plain, secret, short_text_chars + 1));
}

std::optional<ClientError> classify_page(std::string_view page, std::string_view secret) {
  if (is_valid_utf8(page)) return classify_plain(html_to_text(page), secret);
  return classify_plain(html_to_text(to_valid_utf8(page)), secret);
}

expected<CardLink, ClientError> read_card_page(std::string body, std::string_view secret) {
  const std::string text = decoded(std::move(body));
  const std::string_view page = text;
  // The membership refusal comes without "Error:"; its "download" must not read as "down".
  if (contains_nocase(page, "download mass eqsl")) {
    return unexpected(ClientError{ClientErrorKind::MembershipRefused, shown_detail(html_to_text(page), secret)});
  }
  const bool throttled = contains_nocase(page, "throttling invoked");
  if (contains_nocase(page, "error:")) {
    if (contains_nocase(page, "cannot find that log entry")) return unexpected(ClientError{ClientErrorKind::CardNotFound, {}});
    if (contains_nocase(page, "has been rejected")) {
      return unexpected(ClientError{ClientErrorKind::ImageUnavailable, std::string(tr("Hai rifiutato questa eQSL sul sito."))});
    }
    if (contains_nocase(page, "graphic not available")) {
      return unexpected(ClientError{ClientErrorKind::ImageUnavailable,
                                    std::string(tr("Immagine non disponibile: va chiesta a chi l'ha inviata."))});
    }
    if (contains_nocase(page, "overlapping accounts")) return unexpected(ClientError{ClientErrorKind::AmbiguousAccount, {}});
    const std::string plain = html_to_text(page);
    if (auto e = classify_plain(plain, secret)) return unexpected(std::move(*e));
    return unexpected(unexpected_page(plain, secret));
  }
  constexpr std::string_view marker = "<img src=\"";
  const std::size_t m = find_nocase(page, marker);
  if (m != npos) {
    const std::size_t start = m + marker.size();
    const std::size_t close = page.find('"', start);
    if (close != npos) return CardLink{std::string(page.substr(start, close - start)), throttled};
  }
  if (throttled) return unexpected(ClientError{ClientErrorKind::Overloaded, {}});
  // Neither an image nor an error: the service sends such pages too when it slows a client
  // down, but so does a server that fails on one card; the image job tells them apart.
  if (!contains_nocase(page, "<img")) {
    return unexpected(ClientError{ClientErrorKind::NoImage, shown_detail(html_to_text(page), secret)});
  }
  return unexpected(unexpected_page(html_to_text(page), secret));
}

expected<LogPage, ClientError> read_log_page(std::string body, std::string_view secret) {
  const std::string text = decoded(std::move(body));
  const std::string_view page = text;
  const std::size_t built = find_nocase(page, "log file has been built");
  if (built != npos) {
    constexpr std::string_view href = "href=\"";
    std::size_t from = built;
    std::size_t h = 0;
    while ((h = find_nocase(page, href, from)) != npos) {
      const std::size_t start = h + href.size();
      const std::size_t close = page.find('"', start);
      if (close == npos) break;
      const std::string_view value = page.substr(start, close - start);
      if (value.size() >= 4 && equals_ascii_nocase(value.substr(value.size() - 4), ".adi")) {
        return LogPage{std::string(value)};
      }
      from = close + 1;
    }
  }
  if (contains_nocase(page, "no log entries")) return LogPage{};
  const std::string plain = html_to_text(page);
  if (auto e = classify_plain(plain, secret)) return unexpected(std::move(*e));
  return unexpected(unexpected_page(plain, secret));
}

expected<UploadReport, ClientError> read_upload_reply(std::string body, std::string_view secret) {
  const std::string decoded_body = decoded(std::move(body));
  const std::string_view text = decoded_body;
  if (auto e = classify_plain(html_to_text(text), secret)) return unexpected(std::move(*e));

  UploadReport report;
  bool result_seen = false;
  for (std::size_t begin = 0; begin != npos;) {
    const auto [end, next] = next_line_break(text, begin);
    std::string_view line = text.substr(begin, end - begin);
    if (line.ends_with('\r')) line.remove_suffix(1);
    begin = next;
    // A marker in the plain text stands in the line as it is (a tag would leave a space in it):
    // most lines of a long reply need no plain text at all.
    if (!contains_nocase(line, "result:") && !contains_nocase(line, "warning:") && !contains_nocase(line, "error:")) {
      continue;
    }

    const std::string plain_text = html_to_text(line);
    const std::string_view plain = plain_text;
    if (const std::size_t p = find_nocase(plain, "result:"); p != npos) {
      std::vector<std::uint32_t> numbers;
      std::string_view rest = plain.substr(p + 7);
      while (!rest.empty() && numbers.size() < 2) {
        const std::size_t sp = rest.find(' ');
        const std::string_view word = rest.substr(0, sp);
        if (auto n = read_count(word)) numbers.push_back(*n);
        if (sp == npos) break;
        rest.remove_prefix(sp + 1);
      }
      if (numbers.size() >= 2) {
        report.added = add_saturating(report.added, numbers[0]);
        report.total = add_saturating(report.total, numbers[1]);
        result_seen = true;
      }
    } else if (const std::size_t w = find_nocase(plain, "warning:"); w != npos) {
      add_warnings(plain, w, secret, report.warnings);
    } else if (const std::size_t e = find_nocase(plain, "error:"); e != npos) {
      return unexpected(ClientError{ClientErrorKind::Unexpected, shown_detail(plain.substr(e + 6), secret)});
    }
  }
  if (result_seen || !report.warnings.empty()) return report;
  return unexpected(unexpected_page(html_to_text(text), secret));
}

std::string_view image_extension(std::string_view bytes) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (bytes.size() >= 3 && byte(0) == 0xFF && byte(1) == 0xD8 && byte(2) == 0xFF) return "jpg";
  if (bytes.size() >= 4) {
    if (byte(0) == 0x89 && byte(1) == 0x50 && byte(2) == 0x4E && byte(3) == 0x47) return "png";
    if (bytes.substr(0, 4) == "GIF8") return "gif";
  }
  return {};
}

bool is_adif_text(std::string_view bytes) noexcept {
  if (bytes.empty()) return true;
  for (std::size_t p = bytes.find('<'); p != npos; p = bytes.find('<', p + 1)) {
    const std::string_view tag = bytes.substr(p + 1, 4);
    if (equals_ascii_nocase(tag, "eoh>") || equals_ascii_nocase(tag, "eor>")) return true;
  }
  return false;
}

}  // namespace quiravel
