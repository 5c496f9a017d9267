/*
 * Reads, lists, writes and replaces files through POSIX calls and std::filesystem. The readers
 * refuse whatever is not a regular file, then loop over read until the end or a limit. For a
 * durable update, write_file_synced puts the content on disk under one name and replace_file
 * afterwards renames it over the target and flushes the folders. Fd owns the descriptors, so an
 * early return closes them.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "platform/files.hpp"

namespace quiravel {
namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

class Fd {
 public:
  explicit Fd(int fd) noexcept : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }
  // Closes now, reporting the error that close may carry.
  int close() noexcept {
    // Marks the descriptor as gone even when close fails, so the destructor cannot close a number
    // that may by then belong to another file.
    const int r = ::close(fd_);
    fd_ = -1;
    return r;
  }

 private:
  int fd_;
};

}  // namespace

expected<std::string, ReadFailure> read_whole_file(const std::filesystem::path& path, std::size_t spare_capacity) {
  // The cap leaves room for the spare bytes, so size plus spare_capacity cannot overflow in the
  // capped reader.
  return read_whole_file_capped(path, SIZE_MAX - spare_capacity, spare_capacity);
}

expected<std::string, ReadFailure> read_whole_file_capped(const std::filesystem::path& path, std::size_t max_bytes,
                                                          std::size_t spare_capacity) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return unexpected(errno == ENOENT ? ReadFailure::Missing : ReadFailure::Unreadable);
  struct stat st {};
  // open also succeeds on a folder when only reading is asked for, so the kind is checked on the
  // open descriptor.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return unexpected(ReadFailure::Unreadable);
  // The stated size only sets the first reservation and allows an early refusal. The loop reads to
  // the real end, since a file may grow meanwhile or, as under /proc, state 0 bytes.
  const auto stated = static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0);
  if (stated > max_bytes) return unexpected(ReadFailure::TooLarge);
  std::string bytes;
  bytes.reserve(stated + spare_capacity);
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(ReadFailure::Unreadable);
    }
    // bytes.size() never exceeds max_bytes, so the subtraction cannot wrap.
    if (static_cast<std::size_t>(n) > max_bytes - bytes.size()) return unexpected(ReadFailure::TooLarge);
    if (bytes.capacity() - bytes.size() < static_cast<std::size_t>(n) + spare_capacity) {
      // Doubles the room but stays within the cap, with the spare kept on top. With 0 bytes stated
      // and a first read of 65536, this reserves 131072 plus the spare, if the cap allows it.
      bytes.reserve(std::min(2 * (bytes.size() + static_cast<std::size_t>(n)), max_bytes) + spare_capacity);
    }
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  return bytes;
}

expected<std::string, ReadFailure> read_file_start(const std::filesystem::path& path, std::size_t max_bytes) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return unexpected(errno == ENOENT ? ReadFailure::Missing : ReadFailure::Unreadable);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return unexpected(ReadFailure::Unreadable);
  std::string bytes(max_bytes, '\0');
  std::size_t got = 0;
  // read may return less than asked for, so the loop goes on until the limit or the end of the
  // file. A shorter file gives a shorter string.
  while (got < max_bytes) {
    const ssize_t n = ::read(fd.get(), bytes.data() + got, max_bytes - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return unexpected(ReadFailure::Unreadable);
    }
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

PathKind path_kind(const std::filesystem::path& path) noexcept {
  std::error_code ec;
  // Follows symbolic links, so a link whose target is gone counts as Missing.
  const auto status = std::filesystem::status(path, ec);
  switch (status.type()) {
    case std::filesystem::file_type::not_found: return PathKind::Missing;
    case std::filesystem::file_type::regular: return PathKind::File;
    case std::filesystem::file_type::directory: return PathKind::Folder;
    default: return PathKind::Other;  // also when the path cannot be looked at
  }
}

expected<void, std::error_code> create_folders(const std::filesystem::path& folder) noexcept {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return unexpected(ec);
  return {};
}

bool remove_file(const std::filesystem::path& path) noexcept {
  // A file that is already absent counts as removed.
  if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
  return false;
}

std::vector<std::filesystem::path> files_in_folder(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  // An error ends the listing with the names found so far; a folder that cannot be opened gives an
  // empty list.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code ignored;
    if (it->is_regular_file(ignored)) out.push_back(it->path().filename());
  }
  return out;
}

expected<void, std::error_code> write_file_synced(const std::filesystem::path& path, const FileProducer& produce) {
  // Truncation happens here, so the old content is lost even if a later step fails.
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (fd.get() < 0) return unexpected(last_error());
  std::error_code failed;
  produce([&](std::string_view bytes) {
    // write may take only part of the bytes, so the rest is offered again. After a failure,
    // further calls write nothing and return false to the producer.
    for (std::size_t done = 0; !failed && done < bytes.size();) {
      const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
      if (n >= 0) {
        done += static_cast<std::size_t>(n);
      } else if (errno != EINTR) {
        failed = last_error();
      }
    }
    return !failed;
  });
  if (failed) return unexpected(failed);
  // Flushed before closing, while the descriptor still exists.
  if (::fsync(fd.get()) != 0) return unexpected(last_error());
  if (fd.close() != 0) return unexpected(last_error());
  return {};
}

namespace {

// The folder that holds `p`, as a path that open() takes.
std::filesystem::path folder_of(const std::filesystem::path& p) {
  // A bare name such as "a.txt" has no parent, and open would fail on an empty path.
  return p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
}

// Flushes a folder's entries (renames, new and removed names) to the disk.
expected<void, std::error_code> sync_folder(const std::filesystem::path& folder) {
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) return unexpected(last_error());
  return {};
}

}  // namespace

expected<void, std::error_code> replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) return unexpected(last_error());
  const auto target_folder = folder_of(to);
  // The rename has already happened here, so an error from now on means only that it may not be on
  // disk yet.
  if (auto synced = sync_folder(target_folder); !synced) return synced;
  // A move from "a/x" to "b/y" changes two folders, and both need a flush; "a/x" to "a/y" needs
  // one.
  if (const auto source_folder = folder_of(from); source_folder != target_folder) return sync_folder(source_folder);
  return {};
}

}  // namespace quiravel
