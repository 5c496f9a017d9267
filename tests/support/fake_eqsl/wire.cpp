/*
 * Turns the raw text of client requests into names, values, file parts and contact records. Form
 * text goes through parse_form, which cuts at the separators and hands each piece to form_decode.
 * For an upload, multipart_boundary takes the boundary from the Content-Type value,
 * parse_multipart cuts the body with it, and scan_adif can then read a part's content. The
 * functions share no state and return copies, so their results outlive the views passed in.
 */
#include "wire.hpp"

#include "model/text.hpp"

namespace quiravel::fake {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string form_decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      out.push_back(' ');
    } else if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      // Two hex digits must follow the percent sign: "%2B" gives 2 * 16 + 11 = 43, a plus sign,
      // while "%G1" or a trailing "%4" is copied as it stands.
      out.push_back(static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2])));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

Fields parse_form(std::string_view s) {
  Fields out;
  while (!s.empty()) {
    const std::size_t amp = s.find('&');
    // Cutting comes before decoding, so an encoded %26 or %3D stays inside its name or value.
    // Without a further '&', amp is npos and the rest is taken.
    const std::string_view pair = s.substr(0, amp);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      if (eq == std::string_view::npos) {
        out.emplace_back(form_decode(pair), std::string());
      } else {
        out.emplace_back(form_decode(pair.substr(0, eq)), form_decode(pair.substr(eq + 1)));
      }
    }
    if (amp == std::string_view::npos) break;
    s.remove_prefix(amp + 1);
  }
  return out;
}

std::string multipart_boundary(std::string_view content_type) {
  const std::size_t p = content_type.find("boundary=");
  if (p == std::string_view::npos) return {};
  std::string_view b = content_type.substr(p + 9);
  b = b.substr(0, b.find(';'));
  if (b.size() >= 2 && b.front() == '"' && b.back() == '"') b = b.substr(1, b.size() - 2);
  return std::string(b);
}

std::vector<Part> parse_multipart(std::string_view body, std::string_view boundary) {
  std::vector<Part> parts;
  const std::string first = "--" + std::string(boundary) + "\r\n";
  // The line break before a boundary belongs to the delimiter, not to the content. None is added
  // after it, because the closing boundary goes on with "--".
  const std::string next = "\r\n--" + std::string(boundary);
  if (boundary.empty() || !body.starts_with(first)) return {};
  std::size_t at = first.size();
  while (true) {
    const std::size_t head_end = body.find("\r\n\r\n", at);
    if (head_end == std::string_view::npos) return {};
    const std::string_view head = body.substr(at, head_end - at);
    const std::size_t content_end = body.find(next, head_end + 4);
    if (content_end == std::string_view::npos) return {};
    Part part;
    part.content = std::string(body.substr(head_end + 4, content_end - head_end - 4));
    const auto quoted = [&](std::string_view key) {
      const std::size_t k = head.find(key);
      if (k == std::string_view::npos) return std::string();
      const std::size_t start = k + key.size();
      const std::size_t end = head.find('"', start);
      return std::string(head.substr(start, end - start));
    };
    part.name = quoted("; name=\"");
    part.filename = quoted("; filename=\"");
    if (const std::size_t ct = head.find("Content-Type: "); ct != std::string_view::npos) {
      const std::size_t end = head.find("\r\n", ct);
      part.content_type = std::string(head.substr(ct + 14, end == std::string_view::npos ? end : end - ct - 14));
    }
    parts.push_back(std::move(part));
    at = content_end + next.size();
    if (body.substr(at, 4) == "--\r\n" || body.substr(at) == "--") return parts;
    // Anything but a line break here discards the parts already read, so the caller gets the whole
    // body or nothing.
    if (body.substr(at, 2) != "\r\n") return {};
    at += 2;
  }
}

std::vector<std::map<std::string, std::string>> scan_adif(std::string_view text) {
  std::vector<std::map<std::string, std::string>> records;
  std::map<std::string, std::string> current;
  std::size_t i = 0;
  while ((i = text.find('<', i)) != std::string_view::npos) {
    const std::size_t close = text.find('>', i);
    if (close == std::string_view::npos) break;
    const std::string_view tag = text.substr(i + 1, close - i - 1);
    const std::size_t colon = tag.find(':');
    const std::string name = to_ascii_upper(tag.substr(0, colon));
    i = close + 1;
    if (name == "EOH") {
      // Drops the fields gathered from the header, which would otherwise end up in the first
      // record.
      current.clear();
      continue;
    }
    if (name == "EOR") {
      records.push_back(std::move(current));
      current.clear();
      continue;
    }
    if (colon == std::string_view::npos) continue;
    std::size_t len = 0;
    // Stops at the first character that is not a digit, so "QSO_DATE:8:D" gives 8.
    for (std::size_t k = colon + 1; k < tag.size() && tag[k] >= '0' && tag[k] <= '9'; ++k) {
      len = len * 10 + static_cast<std::size_t>(tag[k] - '0');
    }
    // Taken by length, so a '<' inside a value does not start a tag: "<NAME:5>A<B>C" gives
    // "A<B>C". A length past the end takes what is left.
    current[name] = std::string(text.substr(i, len));
    i += len;
  }
  // Fields that no <EOR> has closed are left out.
  return records;
}

}  // namespace quiravel::fake
