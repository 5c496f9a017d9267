// What a ReleaseThread is handed is freed on another thread, and no later than the
// ReleaseThread itself goes.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "model/parallel.hpp"

namespace quiravel {
namespace {

// Notes the thread that destroys it.
struct Watched {
  std::shared_ptr<std::atomic<std::thread::id>> freed_on = std::make_shared<std::atomic<std::thread::id>>();
  Watched() = default;
  Watched(Watched&&) = default;
  ~Watched() {
    if (freed_on) freed_on->store(std::this_thread::get_id());
  }
};

TEST(ReleaseThread, FreesOnAnotherThreadAndIsDoneWhenItGoes) {
  Watched first;
  Watched second;
  const auto first_freed = first.freed_on;
  const auto second_freed = second.freed_on;
  {
    ReleaseThread release;
    release.release(std::move(first));
    // The second hand-over waits for the first: one freeing thread at a time.
    release.release(std::move(second));
    EXPECT_NE(first_freed->load(), std::thread::id());
    EXPECT_NE(first_freed->load(), std::this_thread::get_id());
  }
  EXPECT_NE(second_freed->load(), std::thread::id());
  EXPECT_NE(second_freed->load(), std::this_thread::get_id());
}

}  // namespace
}  // namespace quiravel
