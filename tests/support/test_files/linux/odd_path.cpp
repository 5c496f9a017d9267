/*
 * Builds a path from the bytes 0xFF and 0xFE, which never occur in UTF-8.
 */
#include "test_files/odd_path.hpp"

namespace quiravel::test_files {

std::filesystem::path path_without_text_form() { return std::filesystem::path("/tmp/\xff\xfe"); }

}  // namespace quiravel::test_files
