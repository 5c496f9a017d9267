/*
 * Checks that a lock file has one holder at a time, within a process, between two processes, and
 * after starting a program that outlives the holder's release. Each test locks a file in its own
 * temporary folder. The two-process test keeps parent and child in step with pipes instead of
 * sleeps.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/child_process.hpp"
#include "platform/instance_lock.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

TEST(InstanceLock, SecondOpenInTheSameProcessFindsItHeld) {
  const testing::TempDir dir;
  const auto file = dir / "aperto.lock";
  InstanceLock first = InstanceLock::take(file);
  EXPECT_EQ(first.state(), LockState::Held);
  EXPECT_EQ(InstanceLock::take(file).state(), LockState::HeldByAnother);
  first.release();
  EXPECT_EQ(InstanceLock::take(file).state(), LockState::Held);
}

TEST(InstanceLock, AnotherProcessHoldingItIsTold) {
  const testing::TempDir dir;
  const auto file = dir / "aperto.lock";
  // The child reports y or n through ready, then stays alive, holding the lock, until the parent
  // closes its end of go.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::close(ready[0]);
    ::close(go[1]);
    // Taken after the fork, so the lock belongs to the child and is not inherited from the parent.
    InstanceLock lock = InstanceLock::take(file);
    const char c = lock.held() ? 'y' : 'n';
    (void)::write(ready[1], &c, 1);
    // No byte is ever sent: the read ends when the parent closes go[1]. The child had to close its
    // own copy first, or the pipe would never reach its end.
    char wait_for_go;
    (void)::read(go[0], &wait_for_go, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char c = 0;
  // Blocks until the child has tried the lock, so the next take cannot run too early.
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  EXPECT_EQ(InstanceLock::take(file).state(), LockState::HeldByAnother);
  ::close(go[1]);
  int status = 0;
  // Once the child is reaped its lock has gone with it, and the take below must succeed.
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ::close(ready[0]);
  InstanceLock mine = InstanceLock::take(file);
  EXPECT_EQ(mine.state(), LockState::Held);
  // Another process sees ours the same way.
  const auto other = run_program({"flock", "--nonblock", "--conflict-exit-code", "7", file.native(), "true"});
  // The flock program exits with 7 only on a conflict, so mine must still be alive at this point.
  ASSERT_TRUE(other);
  EXPECT_EQ(other->exit_code, 7);
}

TEST(InstanceLock, ProgramWeStartedDoesNotKeepIt) {
  const testing::TempDir dir;
  const auto file = dir / "aperto.lock";
  InstanceLock lock = InstanceLock::take(file);
  ASSERT_TRUE(lock.held());
  // A browser or dialog started while the lock is held outlives it here.
  const auto child = start_program({"sleep", "30"});
  ASSERT_TRUE(child);
  // sleep is still running here; a lock descriptor it had inherited could keep the file locked
  // past this release.
  lock.release();
  EXPECT_EQ(InstanceLock::take(file).state(), LockState::Held);
  ::kill(*child, SIGKILL);
}

TEST(InstanceLock, UnopenableFileMeansNoLock) {
  const testing::TempDir dir;
  EXPECT_EQ(InstanceLock::take(dir / "missing" / "aperto.lock").state(), LockState::NotOpened);
}

}  // namespace
}  // namespace quiravel
