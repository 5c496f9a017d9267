#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/child_process.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

// Whether the process has gone entirely: ended and waited for (a zombie still has its entry).
bool process_gone(int pid) { return !std::filesystem::exists("/proc/" + std::to_string(pid)); }

bool gone_within(int pid, std::chrono::seconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!process_gone(pid)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(ChildProcess, ChildSeesOnlyTheStandardDescriptors) {
  // One descriptor opened carelessly (inheritable) and one as the program opens them.
  const int careless = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(careless, 0);
  ASSERT_EQ(::dup2(careless, 100), 100);
  const int careful = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(careful, 0);
  // The shell lists its own descriptors through a child of its own.
  const auto r = run_program({"sh", "-c", "ls /proc/$$/fd"}, {.capture_stdout = true});
  ::close(careless);
  ::close(100);
  ::close(careful);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->out, "0\n1\n2\n");
}

TEST(ChildProcess, RunWaitsAndReportsTheExitCode) {
  const struct {
    std::vector<std::string> argv;
    int code;
    std::string out;
  } cases[] = {
      {{"sh", "-c", "printf 'a b'; exit 3"}, 3, "a b"},
      {{"sh", "-c", "kill -9 $$"}, -1, ""},
      {{"printf", "%s", "--not-an-option"}, 0, "--not-an-option"},  // arguments reach it untouched
  };
  for (const auto& c : cases) {
    const auto r = run_program(c.argv, {.capture_stdout = true});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->exit_code, c.code);
    EXPECT_EQ(r->out, c.out);
  }
  int status = 0;
  EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "a child was left to wait for";
  EXPECT_EQ(errno, ECHILD);
}

TEST(ChildProcess, CapturedOutputStopsAtTheLimit) {
  const auto r = run_program({"sh", "-c", "head -c 100000 /dev/zero"}, {.capture_stdout = true, .stdout_limit = 10});
  ASSERT_TRUE(r);
  EXPECT_EQ(r->exit_code, 0);  // the rest was read and dropped, so the program could finish
  EXPECT_EQ(r->out.size(), 10U);
}

TEST(ChildProcess, MissingProgramsAndEmptyVectorsAreRefused) {
  EXPECT_EQ(run_program({"quiravel-no-such-program"}).error(), SpawnFailure::NotFound);
  EXPECT_EQ(start_program({"quiravel-no-such-program"}).error(), SpawnFailure::NotFound);
  EXPECT_EQ(run_program({}).error(), SpawnFailure::Empty);
  const testing::TempDir dir;
  const auto not_executable = dir.write("plain", "#!/bin/sh\n");
  EXPECT_EQ(run_program({not_executable.native()}).error(), SpawnFailure::CannotStart);
}

TEST(ChildProcess, StartedProgramIsReapedInTheBackground) {
  const auto quick = start_program({"true"});
  ASSERT_TRUE(quick);
  EXPECT_TRUE(gone_within(*quick, std::chrono::seconds(10)));
  const auto slow = start_program({"sleep", "0.3"});
  ASSERT_TRUE(slow);
  EXPECT_FALSE(process_gone(*slow));  // start_program did not wait for it
  EXPECT_TRUE(gone_within(*slow, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace quiravel
