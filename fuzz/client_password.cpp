// Whatever page echoes the password, and in whatever encoding (HTML references, percent or form
// encoding once or twice, JSON escapes, base64), no text that a reader gives back for the user
// holds it in any of those forms. The input's first byte picks the form; every 0x01 byte of the
// rest stands for the echo.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "client/answers.hpp"
#include "client/client_error.hpp"

namespace {

constexpr std::string_view secret = "s3c&r=t p/\xC3\xA9";  // s3c&r=t p/é

// The forms of the secret that must never be shown, each written out by hand.
constexpr std::array<std::string_view, 13> forms{
    "s3c&r=t p/\xC3\xA9",                     // as sent
    "s3c&amp;r=t p/\xC3\xA9",                 // HTML, named reference
    "s3c&#38;r&#61;t&#32;p&#47;&#233;",       // HTML, decimal references
    "s3c&#x26;r&#x3d;t&#x20;p&#x2f;&#xe9;",   // HTML, hexadecimal references
    "s3c%26r%3Dt%20p%2F%C3%A9",               // percent-encoded
    "s3c%26r%3dt%20p%2f%c3%a9",               // percent-encoded, lower case
    "s3c%26r%3Dt+p%2F%C3%A9",                 // form-encoded
    "czNjJnI9dCBwL8Op",                       // base64
    "s3c&r=t  p/\xC3\xA9",                    // white space doubled
    "s3c%2526r%253Dt%2520p%252F%25C3%25A9",   // percent-encoded twice
    "s3c&r=t p\\/\\u00e9",                    // JSON escapes where JSON needs or allows them
    "s3c\\u0026r\\u003dt p\\/\\u00E9",        // JSON, \u escapes
    "s3c&amp;r=t p/&eacute;",                 // HTML, named references of the Latin-1 set
};

void check(const std::string& text) {
  for (const std::string_view form : forms) {
    if (text.find(form) != std::string::npos) std::abort();
  }
}

template <class T>
void check_error(const quiravel::expected<T, quiravel::ClientError>& got) {
  if (!got) check(got.error().text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quiravel;
  if (size == 0) return 0;
  const std::string_view echo = forms[data[0] % forms.size()];
  std::string page;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0x01) {
      page.append(echo);
    } else {
      page.push_back(static_cast<char>(data[i]));
    }
  }
  check_error(read_card_page(page, secret));
  check_error(read_log_page(page, secret));
  const auto reply = read_upload_reply(page, secret);
  check_error(reply);
  if (reply) {
    for (const auto& w : reply->warnings) check(w);
  }
  if (const auto e = classify_page(page, secret)) check(e->text);
  return 0;
}
