#pragma once
// Whole-file reading and writing with the distinctions the state files need: a file that does
// not exist is told apart from one that exists but cannot be read, and a written file reaches
// the disk before anything relies on it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "util/expected.hpp"

namespace quiravel {

enum class ReadFailure : std::uint8_t {
  Missing,     // nothing exists under the path
  Unreadable,  // something exists but could not be read (permission, a folder, an I/O error)
  TooLarge,    // longer than the caller accepts
};

// The whole file; `spare_capacity` more bytes are reserved behind the content (for parsers
// that want padding after their input).
expected<std::string, ReadFailure> read_whole_file(const std::filesystem::path& path, std::size_t spare_capacity = 0);

// The same for a file of at most `max_bytes` bytes: a longer one (also one that grows past
// the limit while it is read) is TooLarge, and no more than the limit is ever held in memory.
expected<std::string, ReadFailure> read_whole_file_capped(const std::filesystem::path& path, std::size_t max_bytes,
                                                          std::size_t spare_capacity = 0);

// Creates or truncates `path`, writes all of `bytes`, flushes them to the disk (fsync) and
// closes the file.
expected<void, std::error_code> write_file_synced(const std::filesystem::path& path, std::string_view bytes);

// Moves `from` over `to`, replacing it, in one step.
expected<void, std::error_code> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quiravel
