/*
 * Sets the key limits: 512 bytes pass, 513 or none fail.
 */
#include "platform/password_store.hpp"

namespace quiravel {

bool is_addressable_key(std::string_view key) noexcept { return !key.empty() && key.size() <= 512; }

}  // namespace quiravel
