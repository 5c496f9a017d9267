#include "client/links.hpp"

#include <algorithm>
#include <vector>

#include "i18n/tr.hpp"
#include "model/text.hpp"

namespace quiravel {

namespace {

bool host_in_domain(std::string_view host, std::string_view domain) {
  const std::string h = to_ascii_lower(host);
  const std::string d = to_ascii_lower(domain);
  if (d.empty()) return false;
  return h == d || (h.size() > d.size() + 1 && h.ends_with(d) && h[h.size() - d.size() - 1] == '.');
}

ClientError refused(std::string_view italian) {
  return {ClientErrorKind::Unexpected, std::string(tr(italian))};
}

bool is_host_char(char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool is_hex(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A port of one to five digits without a leading zero, up to 65535.
bool is_port(std::string_view p) noexcept {
  if (p.empty() || p.size() > 5 || p.front() == '0') return false;
  unsigned v = 0;
  for (const char c : p) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<unsigned>(c - '0');
  }
  return v <= 65535;
}

// The path with its "." and ".." segments resolved, as a server would read it.
std::string without_dot_segments(std::string_view path) {
  std::vector<std::string_view> kept;
  bool ends_in_folder = false;
  while (!path.empty()) {
    path.remove_prefix(1);  // the "/"
    const std::size_t end = path.find('/');
    const std::string_view segment = path.substr(0, end);
    path = end == std::string_view::npos ? std::string_view() : path.substr(end);
    ends_in_folder = segment == "." || segment == "..";
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (segment != ".") {
      kept.push_back(segment);
    }
  }
  std::string out;
  for (const auto segment : kept) out.append("/").append(segment);
  if (out.empty() || ends_in_folder) out.push_back('/');
  return out;
}

// Path and query with every byte outside the plain printable ASCII set percent-encoded (a
// space, bytes from 0x80, and the characters no URL may hold as they stand), so that every
// parser reads the same address.
void append_encoded(std::string& out, std::string_view part) {
  constexpr char digits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < part.size(); ++i) {
    const auto u = static_cast<unsigned char>(part[i]);
    const bool plain = u > 0x20 && u < 0x7F && std::string_view("\"<>\\^`{|}").find(part[i]) == std::string_view::npos &&
                       (u != '%' || (i + 2 < part.size() && is_hex(part[i + 1]) && is_hex(part[i + 2])));
    if (plain) {
      out.push_back(part[i]);
    } else {
      out.push_back('%');
      out.push_back(digits[u >> 4]);
      out.push_back(digits[u & 0xF]);
    }
  }
}

}  // namespace

std::optional<std::string> https_url_on_domain(std::string_view url, std::string_view domain) {
  // Control bytes never belong in an address; an embedded NUL would let a later reader see
  // less than was checked here.
  for (const char c : url) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return std::nullopt;
  }
  std::string_view rest = url;
  if (rest.size() >= 8 && equals_ascii_nocase(rest.substr(0, 8), "https://")) {
    rest.remove_prefix(8);
  } else if (rest.size() >= 7 && equals_ascii_nocase(rest.substr(0, 7), "http://")) {
    rest.remove_prefix(7);
  } else {
    return std::nullopt;
  }
  // A fragment is never sent.
  rest = rest.substr(0, rest.find('#'));
  const std::size_t authority_end = rest.find_first_of("/?");
  const std::string_view authority = rest.substr(0, authority_end);
  rest = authority_end == std::string_view::npos ? std::string_view() : rest.substr(authority_end);
  // Only a plain host name with an optional port: no user or password part ("@"), no
  // bracketed address, nothing a parser could split elsewhere.
  const std::size_t colon = authority.find(':');
  const std::string_view host = authority.substr(0, colon);
  if (host.empty() || !std::all_of(host.begin(), host.end(), is_host_char)) return std::nullopt;
  if (colon != std::string_view::npos && !is_port(authority.substr(colon + 1))) return std::nullopt;
  if (!host_in_domain(host, domain)) return std::nullopt;

  const std::size_t query_at = rest.find('?');
  const std::string_view path = rest.substr(0, query_at);
  std::string out = "https://";
  out.append(authority);
  append_encoded(out, without_dot_segments(path));
  if (query_at != std::string_view::npos) append_encoded(out, rest.substr(query_at));
  return out;
}

expected<std::string, ClientError> link_address(std::string_view link, std::string_view base_url,
                                                std::string_view domain) {
  std::optional<std::string> url;
  if (link.size() > 3 && equals_ascii_nocase(link.substr(0, 4), "http")) {
    url = https_url_on_domain(link, domain);
  } else {
    while (link.starts_with("..")) link.remove_prefix(2);
    while (link.starts_with('/')) link.remove_prefix(1);
    std::string joined(base_url);
    joined.push_back('/');
    joined.append(link);
    url = https_url_on_domain(joined, domain);
  }
  if (!url) return unexpected(refused("indirizzo esterno"));
  return std::move(*url);
}

expected<std::string, ClientError> country_file_address(std::string_view address, std::string_view domain) {
  if (!address.starts_with("https://")) return unexpected(refused("indirizzo non previsto"));
  auto url = https_url_on_domain(address, domain);
  if (!url) return unexpected(refused("indirizzo non previsto"));
  return std::move(*url);
}

}  // namespace quiravel
