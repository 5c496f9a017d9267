#pragma once
// A password store held in memory, for tests and for runs that must not touch the desktop
// keyring. Each operation can be told to fail.

#include <map>
#include <mutex>

#include "platform/password_store.hpp"

namespace quiravel {

class MemoryPasswordStore final : public PasswordStore {
 public:
  expected<std::optional<std::string>, StoreFailure> read(std::string_view key) override;
  expected<void, StoreFailure> write(std::string_view key, std::string_view password) override;
  expected<void, StoreFailure> remove(std::string_view key) override;

  struct Failures {
    bool read = false;
    bool write = false;
    bool remove = false;
  };
  void set_failures(Failures f);
  // What is stored, for inspection.
  std::map<std::string, std::string, std::less<>> entries() const;
  // Number of calls of each kind so far.
  struct Calls {
    unsigned read = 0, write = 0, remove = 0;
  };
  Calls calls() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::string, std::less<>> entries_;
  Failures failures_;
  Calls calls_;
};

}  // namespace quiravel
