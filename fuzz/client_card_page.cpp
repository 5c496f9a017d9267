// The card page reader never crashes; a link it finds is a piece of the decoded page; no text
// it gives back holds the password.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "client/answers.hpp"
#include "model/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quiravel;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view secret = "s3cr&t pw";
  const auto got = read_card_page(std::string(input), secret);
  if (got) {
    if (to_valid_utf8(input).find(got->link) == std::string::npos) std::abort();
  } else {
    if (got.error().text.find(secret) != std::string::npos) std::abort();
    if (!is_valid_utf8(got.error().text)) std::abort();
  }
  return 0;
}
