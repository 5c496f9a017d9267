// Passwords in the Credential Manager: the attributes other programs and a later run rely on.
#include <gtest/gtest.h>
#include <windows.h>
#include <wincred.h>

#include <cstring>
#include <string>

#include "platform/password_store.hpp"

namespace quiravel {
namespace {

// The credential as Windows holds it; empty type when there is none.
struct Stored {
  DWORD type = 0;
  std::wstring user;
  DWORD persist = 0;
  std::string blob;
};

Stored stored(const wchar_t* target) {
  PCREDENTIALW c = nullptr;
  if (!CredReadW(target, CRED_TYPE_GENERIC, 0, &c)) return {};
  Stored s{c->Type, c->UserName != nullptr ? c->UserName : L"", c->Persist,
           std::string(reinterpret_cast<const char*>(c->CredentialBlob), c->CredentialBlobSize)};
  CredFree(c);
  return s;
}

TEST(Credentials, StoreReadAndDelete) {
  const auto store = make_system_password_store();
  const struct {
    const char* key;
    const wchar_t* target;
    const wchar_t* user;
    std::string password;
    std::string utf16le;  // the secret as stored
  } cases[] = {
      {"N0CALL", L"N0CALL.Quiravel", L"N0CALL", "segreta", std::string("s\0e\0g\0r\0e\0t\0a\0", 14)},
      {"IZ0ZZZ_Casa-Mare", L"IZ0ZZZ_Casa-Mare.Quiravel", L"IZ0ZZZ_Casa-Mare", "p\xC3\xBC \xF0\x9F\x93\xBB",
       std::string("p\0\xFC\0 \0\x3D\xD8\xFB\xDC", 10)},  // "pü 📻": a surrogate pair
      {"EMPTY", L"EMPTY.Quiravel", L"EMPTY", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    ASSERT_TRUE(store->write(c.key, "old"));
    ASSERT_TRUE(store->write(c.key, c.password));  // replaces
    EXPECT_EQ(store->read(c.key).value(), std::optional<std::string>(c.password));
    const Stored s = stored(c.target);
    EXPECT_EQ(s.type, static_cast<DWORD>(CRED_TYPE_GENERIC));
    EXPECT_EQ(s.user, c.user);
    EXPECT_EQ(s.persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
    EXPECT_EQ(s.blob, c.utf16le);
    ASSERT_TRUE(store->remove(c.key));
    EXPECT_EQ(stored(c.target).type, 0u);
    EXPECT_EQ(store->read(c.key).value(), std::nullopt);
    EXPECT_TRUE(store->remove(c.key));  // deleting what is not there succeeds
  }
}

TEST(Credentials, RefusalsAndDamagedSecrets) {
  const auto store = make_system_password_store();
  const std::string too_long(513, 'K');
  EXPECT_EQ(store->write(too_long, "x").error(), StoreFailure::BadKey);
  EXPECT_EQ(store->read(too_long).error(), StoreFailure::BadKey);
  EXPECT_EQ(store->remove("").error(), StoreFailure::BadKey);
  EXPECT_EQ(store->write("N0CALL", std::string("a\0b", 3)).error(), StoreFailure::Failed);
  EXPECT_EQ(store->write("N0CALL", std::string(1281, 'p')).error(), StoreFailure::Failed);  // over the blob limit

  // Secrets written by something else that are no UTF-16 text: an odd length, a lone surrogate.
  const std::string damaged[] = {std::string("abc", 3), std::string("\x00\xD8", 2)};
  for (const auto& blob : damaged) {
    std::wstring target = L"BROKEN.Quiravel";
    std::wstring user = L"BROKEN";
    std::string bytes = blob;
    CREDENTIALW c{};
    c.Type = CRED_TYPE_GENERIC;
    c.TargetName = target.data();
    c.UserName = user.data();
    c.CredentialBlobSize = static_cast<DWORD>(bytes.size());
    c.CredentialBlob = reinterpret_cast<LPBYTE>(bytes.data());
    c.Persist = CRED_PERSIST_LOCAL_MACHINE;
    ASSERT_TRUE(CredWriteW(&c, 0));
    EXPECT_EQ(store->read("BROKEN").error(), StoreFailure::Failed);
  }
  EXPECT_TRUE(store->remove("BROKEN"));
}

}  // namespace
}  // namespace quiravel
