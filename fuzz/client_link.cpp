// A link taken from a page is either refused or turned into an https address whose host, as
// libcurl itself reads it, lies on the service's domain.
#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/links.hpp"
#include "model/text.hpp"

namespace {

// Lets libcurl split the address, so the verdict rests on the host libcurl would read and not on a
// second parser written here.
bool on_domain(const std::string& url, std::string_view domain) {
  CURLU* u = curl_url();
  bool ok = false;
  char* host = nullptr;
  char* scheme = nullptr;
  char* user = nullptr;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_USER, &user, 0) == CURLUE_NO_USER) {
    const std::string h = quiravel::to_ascii_lower(host);
    const std::string suffix = "." + std::string(domain);
    ok = std::string_view(scheme) == "https" && (h == domain || h.ends_with(suffix));
  }
  // Pointers the chain never reached are still null, which curl_free accepts.
  curl_free(host);
  curl_free(scheme);
  curl_free(user);
  curl_url_cleanup(u);
  return ok;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quiravel;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto link = link_address(input, "https://www.eqsl.cc", "eqsl.cc");
  // A refusal is a valid outcome for any input; only an address handed back is checked.
  if (link && !on_domain(*link, "eqsl.cc")) std::abort();
  const auto country = country_file_address(input, "country-files.com");
  if (country && !on_domain(*country, "country-files.com")) std::abort();
  return 0;
}
