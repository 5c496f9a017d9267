#pragma once
// A path that has no faithful text form on this system.

#include <filesystem>

namespace quiravel::test_files {

// Linux: bytes that are not UTF-8; Windows: a lone UTF-16 surrogate.
std::filesystem::path path_without_text_form();

}  // namespace quiravel::test_files
