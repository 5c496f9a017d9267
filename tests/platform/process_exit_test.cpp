// Ending the process after the final save: stdio flushed, no exit handler and no static
// destructor run (a detached worker may still be using the globals).

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/files.hpp"
#include "platform/process_exit.hpp"

namespace quiravel {
namespace {

std::FILE* out = nullptr;

struct WritesWhenDestroyed {
  ~WritesWhenDestroyed() {
    if (out != nullptr) std::fputs(" destructor", out);
  }
};

TEST(EndProcess, FlushesAndRunsNoDestructor) {
  const std::string path = ::testing::TempDir() + "qv-end-process-" + std::to_string(::getpid()) + ".txt";
  EXPECT_EXIT(
      {
        out = std::fopen(path.c_str(), "w");
        std::setvbuf(out, nullptr, _IOFBF, 4096);
        std::fputs("flushed", out);
        std::atexit([] { std::fputs(" exit-handler", out); });
        static WritesWhenDestroyed global;
        end_process(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(read_whole_file(path).value_or(std::string()), "flushed");
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace quiravel
