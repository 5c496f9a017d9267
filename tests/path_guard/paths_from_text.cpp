// Compiled, never run (see CMakeLists.txt): the allowed ways of naming a file, and, one at a
// time, the ways the build refuses.
#include <filesystem>
#include <string>
#include <string_view>

#include "model/paths.hpp"

namespace {

std::string stored_text() { return "C:\\Users\\Nicol\xC3\xB2\\cartolina.jpg"; }

}  // namespace

int use() {
  namespace fs = std::filesystem;
  const std::string text = stored_text();
  const std::string_view view = text;
  fs::path allowed = quiravel::path_from_utf8(text) / "aperto.lock";  // a literal stays allowed
  allowed /= quiravel::path_from_utf8(view);
  allowed += u8"\u00F2";
  allowed.replace_extension("tmp");
#if defined(REFUSED_string)
  const fs::path refused(text);
#elif defined(REFUSED_string_view)
  const fs::path refused(view);
#elif defined(REFUSED_char_pointer)
  const fs::path refused(text.c_str());
#elif defined(REFUSED_appended)
  fs::path refused = allowed;
  refused /= text;
#elif defined(REFUSED_joined)
  const fs::path refused = allowed / text;
#elif defined(REFUSED_temporary)
  const fs::path refused(stored_text());
#else
  const fs::path refused = allowed;
#endif
  return static_cast<int>(refused.native().size());
}
