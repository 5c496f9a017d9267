/*
 * Ends a wide path with 0xD800, a high surrogate that UTF-16 allows only in a pair.
 */
#include "test_files/odd_path.hpp"

namespace quiravel::test_files {

std::filesystem::path path_without_text_form() {
  std::wstring name = L"C:\\Temp\\";
  name.push_back(static_cast<wchar_t>(0xD800));
  return std::filesystem::path(name);
}

}  // namespace quiravel::test_files
