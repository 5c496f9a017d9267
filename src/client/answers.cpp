#include "client/answers.hpp"

#include <algorithm>
#include <array>
#include <limits>

#include "client/requests.hpp"
#include "i18n/tr.hpp"
#include "model/text.hpp"

namespace quiravel {

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::size_t short_text_chars = 180;

bool contains(std::string_view hay, std::string_view needle) noexcept {
  return hay.find(needle) != npos;
}

// Position of `needle` (given in lower case) in `hay`, ASCII letters compared without case.
std::size_t find_nocase(std::string_view hay, std::string_view needle, std::size_t from) noexcept {
  if (needle.size() > hay.size()) return npos;
  for (std::size_t i = from; i + needle.size() <= hay.size(); ++i) {
    std::size_t k = 0;
    while (k < needle.size() && ascii_lower(hay[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return npos;
}

// Folds every run of white space into one space, none at either end. Bytes that are not valid
// UTF-8 are copied as they stand.
std::string fold_space(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  bool gap = false;
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t start = i;
    const char32_t cp = next_code_point(s, i);
    if (is_unicode_space(cp)) {
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back(' ');
    gap = false;
    out.append(s.substr(start, i - start));
  }
  return out;
}

// The user-facing detail of a text taken out of a page.
std::string page_detail(std::string_view plain, std::string_view secret) {
  return short_text(redact_secret(std::string(plain), secret));
}

ClientError unexpected_page(std::string_view decoded, std::string_view secret) {
  return {ClientErrorKind::Unexpected, page_detail(html_to_text(decoded), secret)};
}

// A decoded page and its lower-case copy: same length, same offsets.
struct Page {
  std::string text;
  std::string lower;
  explicit Page(std::string_view body) : text(to_valid_utf8(body)), lower(to_ascii_lower(text)) {}
};

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::size_t p = 0;
  while ((p = s.find(from, p)) != npos) {
    s.replace(p, from.size(), to);
    p += to.size();
  }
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

}  // namespace

std::string html_to_text(std::string_view page) {
  std::string out;
  out.reserve(page.size());
  std::size_t i = 0;
  while (i < page.size()) {
    const std::size_t lt = page.find('<', i);
    if (lt == npos) {
      out.append(page.substr(i));
      break;
    }
    out.append(page.substr(i, lt - i));
    out.push_back(' ');
    std::size_t end = npos;
    if (page.substr(lt, 4) == "<!--") {
      const std::size_t close = page.find("-->", lt + 4);
      if (close != npos) end = close + 3;
    } else if (find_nocase(page.substr(lt, 7), "<script", 0) == 0) {
      const std::size_t close = find_nocase(page, "</script>", lt + 7);
      if (close != npos) end = close + 9;
    } else {
      const std::size_t close = page.find('>', lt + 1);
      if (close != npos) end = close + 1;
    }
    if (end == npos) break;  // an unclosed tag swallows the rest
    i = end;
  }
  return fold_space(out);
}

std::string short_text(std::string_view text) {
  const std::string valid = to_valid_utf8(text);
  const std::string_view t = trim_unicode_space(valid);
  if (t.empty()) return std::string(tr("pagina vuota"));
  return take_chars(t, short_text_chars);
}

std::string redact_secret(std::string text, std::string_view secret) {
  if (secret.empty()) return text;
  std::array<std::string, 3> forms{std::string(secret), percent_encode(secret), html_to_text(secret)};
  std::sort(forms.begin(), forms.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
  for (const auto& f : forms) replace_all(text, f, "***");
  return text;
}

std::optional<ClientError> classify_page(std::string_view page, std::string_view secret) {
  const std::string plain = html_to_text(to_valid_utf8(page));
  const std::string lower = to_ascii_lower(plain);
  if (contains(lower, "not yet logged in") || contains(lower, "no match on") ||
      contains(lower, "missing eqsl_pswd")) {
    return ClientError{ClientErrorKind::LoginRejected, {}};
  }
  if (contains(lower, "overlapping accounts") || contains(lower, "multiple accounts match")) {
    return ClientError{ClientErrorKind::AmbiguousAccount, {}};
  }
  const std::size_t p = lower.find("error:");
  if (p != npos) {
    std::string message = page_detail(std::string_view(plain).substr(p + 6), secret);
    if (contains(to_ascii_lower(message), "down")) return ClientError{ClientErrorKind::ServiceDown, std::move(message)};
  }
  return std::nullopt;
}

expected<CardLink, ClientError> read_card_page(std::string_view body, std::string_view secret) {
  const Page page(body);
  const bool throttled = contains(page.lower, "throttling invoked");
  if (contains(page.lower, "error:")) {
    if (contains(page.lower, "cannot find that log entry")) return unexpected(ClientError{ClientErrorKind::CardNotFound, {}});
    if (contains(page.lower, "has been rejected")) {
      return unexpected(ClientError{ClientErrorKind::ImageUnavailable, std::string(tr("Hai rifiutato questa eQSL sul sito."))});
    }
    if (contains(page.lower, "graphic not available")) {
      return unexpected(ClientError{ClientErrorKind::ImageUnavailable,
                                    std::string(tr("Immagine non disponibile: va chiesta a chi l'ha inviata."))});
    }
    if (contains(page.lower, "overlapping accounts")) return unexpected(ClientError{ClientErrorKind::AmbiguousAccount, {}});
    if (auto e = classify_page(page.text, secret)) return unexpected(std::move(*e));
    return unexpected(unexpected_page(page.text, secret));
  }
  constexpr std::string_view marker = "<img src=\"";
  const std::size_t m = page.lower.find(marker);
  if (m != npos) {
    const std::size_t start = m + marker.size();
    const std::size_t close = page.lower.find('"', start);
    if (close != npos) return CardLink{page.text.substr(start, close - start), throttled};
  }
  return unexpected(unexpected_page(page.text, secret));
}

expected<LogPage, ClientError> read_log_page(std::string_view body, std::string_view secret) {
  const Page page(body);
  const std::size_t built = page.lower.find("log file has been built");
  if (built != npos) {
    constexpr std::string_view href = "href=\"";
    std::size_t from = built;
    std::size_t h = 0;
    while ((h = page.lower.find(href, from)) != npos) {
      const std::size_t start = h + href.size();
      const std::size_t close = page.lower.find('"', start);
      if (close == npos) break;
      const std::string_view value = std::string_view(page.lower).substr(start, close - start);
      if (value.size() >= 4 && value.ends_with(".adi")) return LogPage{page.text.substr(start, close - start)};
      from = close + 1;
    }
  }
  if (contains(page.lower, "no log entries")) return LogPage{};
  if (auto e = classify_page(page.text, secret)) return unexpected(std::move(*e));
  return unexpected(unexpected_page(page.text, secret));
}

expected<UploadReport, ClientError> read_upload_reply(std::string_view body, std::string_view secret) {
  const std::string decoded = to_valid_utf8(body);
  if (auto e = classify_page(decoded, secret)) return unexpected(std::move(*e));
  std::string text = decoded;
  for (const std::string_view br : {"<br>", "<BR>", "<br/>", "<br />"}) replace_all(text, br, "\n");

  UploadReport report;
  bool result_seen = false;
  std::size_t begin = 0;
  while (begin <= text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == npos) end = text.size();
    std::string_view line = std::string_view(text).substr(begin, end - begin);
    if (line.ends_with('\r')) line.remove_suffix(1);
    begin = end + 1;

    const std::string plain_text = html_to_text(line);
    const std::string lower = to_ascii_lower(plain_text);
    const std::string_view plain = plain_text;
    if (const std::size_t p = lower.find("result:"); p != npos) {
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
    } else if (const std::size_t w = lower.find("warning:"); w != npos) {
      report.warnings.push_back(
          redact_secret(std::string(trim_unicode_space(plain.substr(w + 8))), secret));
    } else if (const std::size_t e = lower.find("error:"); e != npos) {
      return unexpected(ClientError{ClientErrorKind::Unexpected, page_detail(plain.substr(e + 6), secret)});
    }
  }
  if (result_seen || !report.warnings.empty()) return report;
  return unexpected(unexpected_page(decoded, secret));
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
