// Runs only inside with_keyring.sh, against a real Secret Service.
#include <gtest/gtest.h>

#include <string>

#include "platform/password_store.hpp"

namespace quiravel {
namespace {

TEST(SecretStore, StoresReadsReplacesAndDeletes) {
  const auto store = make_system_password_store(20000);
  const std::string key = "N0CALL_casa";
  // The beginning of `key`, so a lookup that matched only part of a name would confuse the two
  // entries.
  const std::string other = "N0CALL";

  // Clears what an earlier run may have left. Removing an absent entry succeeds, so a failure here
  // means the service did not answer.
  ASSERT_TRUE(store->remove(key)) << "no keyring answered";
  auto none = store->read(key);
  // The outer result says whether the store answered, the inner one whether it holds a password.
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  ASSERT_TRUE(store->write(key, "pässwörd €1"));
  ASSERT_TRUE(store->write(other, "second"));
  auto got = store->read(key);
  ASSERT_TRUE(got && *got);
  EXPECT_EQ(**got, "pässwörd €1");

  ASSERT_TRUE(store->write(key, "replaced"));
  got = store->read(key);
  ASSERT_TRUE(got && *got);
  EXPECT_EQ(**got, "replaced");

  ASSERT_TRUE(store->remove(key));
  got = store->read(key);
  ASSERT_TRUE(got);
  EXPECT_FALSE(*got);
  EXPECT_TRUE(store->remove(key));  // already gone: still fine

  got = store->read(other);  // the other account's entry is untouched
  ASSERT_TRUE(got && *got);
  EXPECT_EQ(**got, "second");
  EXPECT_TRUE(store->remove(other));
}

TEST(SecretStore, RefusesKeysThatNameNothing) {
  const auto store = make_system_password_store(20000);
  EXPECT_EQ(store->write("", "pw").error(), StoreFailure::BadKey);
  // A key of 513 characters is refused like an empty one.
  EXPECT_EQ(store->write(std::string(513, 'K'), "pw").error(), StoreFailure::BadKey);
}

}  // namespace
}  // namespace quiravel
