#include <windows.h>

#include "platform/keep_awake.hpp"

namespace quiravel {
namespace {

// The request belongs to the thread that makes it: the worker calls this on its own thread.
class ExecutionStateKeepAwake final : public KeepAwake {
 public:
  void set_awake(bool awake) noexcept override {
    (void)SetThreadExecutionState(awake ? (ES_CONTINUOUS | ES_SYSTEM_REQUIRED) : ES_CONTINUOUS);
  }
};

}  // namespace

std::shared_ptr<KeepAwake> make_system_keep_awake(unsigned /*timeout_ms: the call never waits*/) {
  return std::make_shared<ExecutionStateKeepAwake>();
}

}  // namespace quiravel
