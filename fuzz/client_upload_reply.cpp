// The upload reply reader never crashes, never reports success without a result or a warning,
// and gives back no text that holds the password.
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
  const auto got = read_upload_reply(std::string(input), secret);
  if (got) {
    if (to_ascii_lower(input).find("result:") == std::string::npos && got->warnings.empty()) std::abort();
    for (const auto& w : got->warnings) {
      if (w.find(secret) != std::string::npos || !is_valid_utf8(w)) std::abort();
    }
  } else if (got.error().text.find(secret) != std::string::npos || !is_valid_utf8(got.error().text)) {
    std::abort();
  }
  return 0;
}
