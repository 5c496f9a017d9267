/*
 * Keeps passwords in a map, with one mutex guarding the entries, the call counters and the failure
 * switches. Each operation counts itself, checks the key, then consults its switch before touching
 * the map, so a simulated failure changes no entry.
 */
#include "platform/memory_password_store.hpp"

namespace quiravel {

expected<std::optional<std::string>, StoreFailure> MemoryPasswordStore::read(std::string_view key) {
  const std::lock_guard lock(mutex_);
  // Counted before the checks, so refused and failing calls are included.
  ++calls_.read;
  // A bad key wins over a simulated failure, so it gives BadKey even while the switch is on.
  if (!is_addressable_key(key)) return unexpected(StoreFailure::BadKey);
  if (failures_.read) return unexpected(StoreFailure::Unavailable);
  const auto it = entries_.find(key);
  if (it == entries_.end()) return std::optional<std::string>{};
  return std::optional<std::string>{it->second};
}

expected<void, StoreFailure> MemoryPasswordStore::write(std::string_view key, std::string_view password) {
  const std::lock_guard lock(mutex_);
  ++calls_.write;
  if (!is_addressable_key(key)) return unexpected(StoreFailure::BadKey);
  if (failures_.write) return unexpected(StoreFailure::Unavailable);
  entries_.insert_or_assign(std::string(key), std::string(password));
  return {};
}

expected<void, StoreFailure> MemoryPasswordStore::remove(std::string_view key) {
  const std::lock_guard lock(mutex_);
  ++calls_.remove;
  if (!is_addressable_key(key)) return unexpected(StoreFailure::BadKey);
  if (failures_.remove) return unexpected(StoreFailure::Unavailable);
  const auto it = entries_.find(key);
  // A missing entry is no error, as the interface requires.
  if (it != entries_.end()) entries_.erase(it);
  return {};
}

void MemoryPasswordStore::set_failures(Failures f) {
  const std::lock_guard lock(mutex_);
  failures_ = f;
}

std::map<std::string, std::string, std::less<>> MemoryPasswordStore::entries() const {
  const std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, so the caller can examine it while other threads write.
  return entries_;
}

MemoryPasswordStore::Calls MemoryPasswordStore::calls() const {
  const std::lock_guard lock(mutex_);
  return calls_;
}

}  // namespace quiravel
