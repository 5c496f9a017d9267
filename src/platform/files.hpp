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
#include <vector>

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

// The first bytes of a file: all of it when it is shorter than `max_bytes`, else its first
// `max_bytes` bytes (the rest is not read).
expected<std::string, ReadFailure> read_file_start(const std::filesystem::path& path, std::size_t max_bytes);

// What lies under a path. Only these calls (and the ones above) touch the file system, so on
// Windows each takes the long form of its path and works past 260 characters whatever the
// system's long-path setting.
// Other: a device, a pipe, or something that cannot be looked at.
enum class PathKind : std::uint8_t { Missing, File, Folder, Other };
PathKind path_kind(const std::filesystem::path& path) noexcept;

// Creates `folder` and every missing folder above it; an existing folder is no error.
expected<void, std::error_code> create_folders(const std::filesystem::path& folder) noexcept;

// Removes a file (not a folder); false when something is still there afterwards.
bool remove_file(const std::filesystem::path& path) noexcept;

// The names of the plain files in `folder` (not of its sub-folders); empty when the folder
// cannot be read.
std::vector<std::filesystem::path> files_in_folder(const std::filesystem::path& folder);

// Moves `from` over `to`, replacing it, in one step, then flushes the folder (both folders when
// they differ) so that a power cut can neither bring the old file back nor lose the new one.
// An error after the move itself means the move may not have reached the disk.
expected<void, std::error_code> replace_file(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quiravel
