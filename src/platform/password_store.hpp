#pragma once
// The desktop's password store: one password per account, found by the account key. A
// password never goes anywhere else on disk.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/expected.hpp"

namespace quiravel {

enum class StoreFailure : std::uint8_t {
  Unavailable,  // no store answered (no keyring, no session bus, a timeout)
  BadKey,       // the key cannot name a credential
  Failed,       // the store answered with an error
};

// Passwords are valid UTF-8 without NUL characters; keys are account keys.
class PasswordStore {
 public:
  virtual ~PasswordStore() = default;
  // The stored password; none when nothing is stored under the key.
  virtual expected<std::optional<std::string>, StoreFailure> read(std::string_view key) = 0;
  virtual expected<void, StoreFailure> write(std::string_view key, std::string_view password) = 0;
  // Deleting a credential that does not exist succeeds.
  virtual expected<void, StoreFailure> remove(std::string_view key) = 0;
};

// Whether a credential can be named by `key`: not empty and at most 512 bytes (the longest
// user name the other platform's store accepts, kept here so both behave alike).
bool is_addressable_key(std::string_view key) noexcept;

// The name under which every credential of the program is kept.
inline constexpr std::string_view password_service_name = "Quiravel";

// The desktop keyring over the Secret Service. A call that gets no answer gives up after
// `timeout_ms` and reports `Unavailable`.
std::shared_ptr<PasswordStore> make_system_password_store(unsigned timeout_ms = 15000);

}  // namespace quiravel
