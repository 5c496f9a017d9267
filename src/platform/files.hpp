#pragma once
// Whole-file reading and writing with the distinctions the state files need: a file that does
// not exist is told apart from one that exists but cannot be read, and a written file reaches
// the disk before anything relies on it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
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

// Takes the pieces of a file in order; false once writing failed (the producer should stop).
using PieceSink = std::function<bool(std::string_view)>;
// Hands every piece of a file, made while it is written, to the sink it is given.
using FileProducer = std::function<void(const PieceSink&)>;

// Creates or truncates `path`, writes what `produce` hands over as it comes, flushes it to the
// disk (fsync) and closes the file. What `produce` throws is thrown on, the file closed.
expected<void, std::error_code> write_file_synced(const std::filesystem::path& path, const FileProducer& produce);
// The same with bytes made beforehand.
expected<void, std::error_code> write_file_synced(const std::filesystem::path& path, std::string_view bytes);

// Moves `from` over `to`, replacing it, in one step, then flushes the folder (both folders when
// they differ) so that a power cut can neither bring the old file back nor lose the new one.
// An error after the move itself means the move may not have reached the disk.
expected<void, std::error_code> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quiravel
