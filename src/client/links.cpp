#include "client/links.hpp"

#include <curl/curl.h>

#include <memory>

#include "i18n/tr.hpp"
#include "model/text.hpp"

namespace quiravel {

namespace {

struct UrlDeleter {
  void operator()(CURLU* u) const noexcept { curl_url_cleanup(u); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// One part of a parsed URL, or nothing when the URL has no such part.
std::optional<std::string> url_part(CURLU* u, CURLUPart what) {
  char* raw = nullptr;
  if (curl_url_get(u, what, &raw, 0) != CURLUE_OK || raw == nullptr) return std::nullopt;
  std::string out(raw);
  curl_free(raw);
  return out;
}

bool host_in_domain(std::string_view host, std::string_view domain) {
  const std::string h = to_ascii_lower(host);
  const std::string d = to_ascii_lower(domain);
  if (d.empty()) return false;
  return h == d || (h.size() > d.size() + 1 && h.ends_with(d) && h[h.size() - d.size() - 1] == '.');
}

ClientError refused(std::string_view italian) {
  return {ClientErrorKind::Unexpected, std::string(tr(italian))};
}

}  // namespace

std::optional<std::string> https_url_on_domain(std::string_view url, std::string_view domain) {
  const std::string lower = to_ascii_lower(url);
  if (!lower.starts_with("http://") && !lower.starts_with("https://")) return std::nullopt;
  // Embedded NUL bytes would let the parser see less than the caller checked.
  if (url.find('\0') != std::string_view::npos) return std::nullopt;
  UrlHandle u(curl_url());
  if (!u) return std::nullopt;
  const std::string text(url);
  if (curl_url_set(u.get(), CURLUPART_URL, text.c_str(), CURLU_ALLOW_SPACE | CURLU_URLENCODE) != CURLUE_OK) {
    return std::nullopt;
  }
  const auto scheme = url_part(u.get(), CURLUPART_SCHEME);
  if (!scheme || (!equals_ascii_nocase(*scheme, "http") && !equals_ascii_nocase(*scheme, "https"))) return std::nullopt;
  if (url_part(u.get(), CURLUPART_USER) || url_part(u.get(), CURLUPART_PASSWORD) ||
      url_part(u.get(), CURLUPART_OPTIONS)) {
    return std::nullopt;
  }
  const auto host = url_part(u.get(), CURLUPART_HOST);
  if (!host || !host_in_domain(*host, domain)) return std::nullopt;
  // A fragment is never sent, and libcurl leaves it unencoded: drop it so that the address
  // handed to the transport parses as it stands.
  if (curl_url_set(u.get(), CURLUPART_SCHEME, "https", 0) != CURLUE_OK ||
      curl_url_set(u.get(), CURLUPART_FRAGMENT, nullptr, 0) != CURLUE_OK) {
    return std::nullopt;
  }
  return url_part(u.get(), CURLUPART_URL);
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
