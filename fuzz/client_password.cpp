// Whatever page echoes the password, and in whatever encoding (HTML references, percent or form
// encoding, base64), no text that a reader gives back for the user holds it in any of those
// forms. The input's first byte picks the form; every 0x01 byte of the rest stands for the echo.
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

constexpr std::string_view secret = "s3c&r=t p";

// The forms of the secret that must never be shown, each written out by hand.
constexpr std::array<std::string_view, 9> forms{
    "s3c&r=t p",                     // as sent
    "s3c&amp;r=t p",                 // HTML, named reference
    "s3c&#38;r&#61;t&#32;p",         // HTML, decimal references
    "s3c&#x26;r&#x3d;t&#x20;p",      // HTML, hexadecimal references
    "s3c%26r%3Dt%20p",               // percent-encoded
    "s3c%26r%3dt%20p",               // percent-encoded, lower case
    "s3c%26r%3Dt+p",                 // form-encoded
    "czNjJnI9dCBw",                  // base64
    "s3c&r=t  p",                    // white space doubled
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
