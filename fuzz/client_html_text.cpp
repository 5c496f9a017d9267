// The page-to-text step never crashes; its output holds no tag opening, no run of spaces and no
// space at either end, and reading it again changes nothing. The short form stays within 180
// characters and the page classifier accepts anything.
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
  const std::string text = html_to_text(to_valid_utf8(input));
  if (text.find('<') != std::string::npos || text.find("  ") != std::string::npos) std::abort();
  if (!text.empty() && (text.front() == ' ' || text.back() == ' ')) std::abort();
  if (html_to_text(text) != text) std::abort();
  if (!is_valid_utf8(text)) std::abort();
  if (count_chars(short_text(text)) > 180) std::abort();
  (void)html_to_text(input);  // raw bytes too
  (void)classify_page(input, "pw");
  return 0;
}
