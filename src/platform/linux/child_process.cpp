// Child processes through posix_spawnp. The child closes every descriptor above the standard
// three before the program runs, so even a descriptor some library opened without
// close-on-exec never reaches it.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/child_process.hpp"

extern char** environ;

namespace quiravel {
namespace {

// posix_spawn's file actions, released together.
class FileActions {
 public:
  FileActions() { ok_ = ::posix_spawn_file_actions_init(&actions_) == 0; }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() {
    if (ok_) ::posix_spawn_file_actions_destroy(&actions_);
  }
  void open_null(int target, int flags) {
    ok_ = ok_ && ::posix_spawn_file_actions_addopen(&actions_, target, "/dev/null", flags, 0) == 0;
  }
  void dup_to(int fd, int target) { ok_ = ok_ && ::posix_spawn_file_actions_adddup2(&actions_, fd, target) == 0; }
  void close_from(int lowest) { ok_ = ok_ && ::posix_spawn_file_actions_addclosefrom_np(&actions_, lowest) == 0; }
  bool ok() const noexcept { return ok_; }
  const posix_spawn_file_actions_t* get() const noexcept { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_{};
  bool ok_ = false;
};

class Pipe {
 public:
  Pipe() { ok_ = ::pipe2(fds_, O_CLOEXEC) == 0; }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  ~Pipe() {
    close_read();
    close_write();
  }
  bool ok() const noexcept { return ok_; }
  int read_end() const noexcept { return fds_[0]; }
  int write_end() const noexcept { return fds_[1]; }
  void close_read() noexcept { close_one(fds_[0]); }
  void close_write() noexcept { close_one(fds_[1]); }

 private:
  static void close_one(int& fd) noexcept {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
  bool ok_ = false;
};

// The argument vector as execve wants it: pointers into `argv`, ended by a null pointer.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  out.reserve(argv.size() + 1);
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

expected<int, SpawnFailure> spawn(const std::vector<std::string>& argv, const FileActions& actions) {
  if (argv.empty() || argv.front().empty()) return unexpected(SpawnFailure::Empty);
  if (!actions.ok()) return unexpected(SpawnFailure::CannotStart);
  std::vector<char*> args = c_argv(argv);
  pid_t pid = -1;
  const int err = ::posix_spawnp(&pid, args[0], actions.get(), nullptr, args.data(), environ);
  if (err == ENOENT || err == ENOTDIR) return unexpected(SpawnFailure::NotFound);
  if (err != 0) return unexpected(SpawnFailure::CannotStart);
  return static_cast<int>(pid);
}

// The exit code of a child, waiting for it; -1 when a signal ended it.
int wait_for(int pid) noexcept {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the pipe to its end, keeping at most `limit` bytes.
void drain(int fd, std::string& out, std::size_t limit) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) return;
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    const std::size_t room = limit > out.size() ? limit - out.size() : 0;
    out.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
}

}  // namespace

expected<RunResult, SpawnFailure> run_program(const std::vector<std::string>& argv, const RunOptions& options) {
  Pipe out;
  if (options.capture_stdout && !out.ok()) return unexpected(SpawnFailure::CannotStart);
  FileActions actions;
  actions.open_null(STDIN_FILENO, O_RDONLY);
  if (options.capture_stdout) actions.dup_to(out.write_end(), STDOUT_FILENO);
  if (options.quiet_stderr) actions.open_null(STDERR_FILENO, O_WRONLY);
  actions.close_from(STDERR_FILENO + 1);
  const auto pid = spawn(argv, actions);
  if (!pid) return unexpected(pid.error());
  RunResult result;
  if (options.capture_stdout) {
    out.close_write();  // so the read ends when the child (and whatever it started) closes its copy
    drain(out.read_end(), result.out, options.stdout_limit);
  }
  result.exit_code = wait_for(*pid);
  return result;
}

expected<int, SpawnFailure> start_program(const std::vector<std::string>& argv) {
  FileActions actions;
  actions.open_null(STDIN_FILENO, O_RDONLY);
  actions.open_null(STDOUT_FILENO, O_WRONLY);
  actions.open_null(STDERR_FILENO, O_WRONLY);
  actions.close_from(STDERR_FILENO + 1);
  const auto pid = spawn(argv, actions);
  if (!pid) return unexpected(pid.error());
  try {
    std::thread([p = *pid] { (void)wait_for(p); }).detach();
  } catch (const std::system_error&) {
    // No thread to spare: wait here rather than leave a zombie.
    (void)wait_for(*pid);
  }
  return *pid;
}

}  // namespace quiravel
