// The inbox and outbox answer reader never crashes; a link it finds names an ".adi" file and is
// a piece of the decoded page; no text it gives back holds the password.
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
  const auto got = read_log_page(std::string(input), secret);
  if (got) {
    if (got->link) {
      if (got->link->size() < 4 || to_ascii_lower(*got->link).substr(got->link->size() - 4) != ".adi") std::abort();
      if (to_valid_utf8(input).find(*got->link) == std::string::npos) std::abort();
    }
  } else if (got.error().text.find(secret) != std::string::npos || !is_valid_utf8(got.error().text)) {
    std::abort();
  }
  return 0;
}
