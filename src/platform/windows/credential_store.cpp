// Passwords in the Windows Credential Manager: one generic credential per account, named
// "<account key>.Quiravel", user name the account key, the password as UTF-16LE without a
// terminator, kept with the user's roaming profile.
#include <windows.h>
#include <wincred.h>

#include <cstring>
#include <memory>

#include "platform/password_store.hpp"
#include "platform/windows/wide.hpp"

namespace quiravel {
namespace {

struct CredFreer {
  void operator()(PCREDENTIALW c) const noexcept { CredFree(c); }
};

// A buffer that is wiped before it is freed: it held a password.
class SecretBuffer {
 public:
  explicit SecretBuffer(std::wstring text) : text_(std::move(text)) {}
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  // SecureZeroMemory is used because a plain memset just before the release could be optimised
  // away.
  ~SecretBuffer() { SecureZeroMemory(text_.data(), text_.size() * sizeof(wchar_t)); }
  // Growing the string through this reference could move the text and leave the old buffer
  // unwiped.
  std::wstring& get() noexcept { return text_; }

 private:
  std::wstring text_;
};

// Key "abc" gives "abc.Quiravel". The result is none when the text cannot be widened, which
// callers report as BadKey.
std::optional<std::wstring> target_name(std::string_view key) {
  return win::widen(std::string(key) + "." + std::string(password_service_name));
}

// Every operation first turns the key into a target name, then makes one Credential Manager call.
// Exceptions are caught at each method's edge and become Failed; this store never reports
// Unavailable.
class CredentialStore final : public PasswordStore {
 public:
  expected<std::optional<std::string>, StoreFailure> read(std::string_view key) override try {
    const auto target = addressed(key);
    if (!target) return unexpected(StoreFailure::BadKey);
    PCREDENTIALW raw = nullptr;
    if (!CredReadW(target->c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
      // The last error must be read before another system call can replace it. A missing
      // credential is a normal empty result.
      if (GetLastError() == ERROR_NOT_FOUND) return std::optional<std::string>{};
      return unexpected(StoreFailure::Failed);
    }
    // The structure and its blob are one allocation, so the blob may be read only while cred
    // lives.
    const std::unique_ptr<CREDENTIALW, CredFreer> cred(raw);
    const DWORD size = cred->CredentialBlobSize;
    // The blob size is in bytes and a UTF-16 unit takes two: 10 bytes make 5 units, while 7 cannot
    // be whole text.
    if (size % 2 != 0) return unexpected(StoreFailure::Failed);
    SecretBuffer utf16(std::wstring(size / 2, L'\0'));
    if (size > 0) std::memcpy(utf16.get().data(), cred->CredentialBlob, size);
    auto password = win::narrow(utf16.get());
    // Other programs can write this credential too, so the text is checked before it is returned
    // as a password.
    if (!password || password->find('\0') != std::string::npos) return unexpected(StoreFailure::Failed);
    return std::optional<std::string>{std::move(*password)};
  } catch (...) {
    return unexpected(StoreFailure::Failed);
  }

  expected<void, StoreFailure> write(std::string_view key, std::string_view password) override try {
    // Not const, because CREDENTIALW takes pointers to writable text.
    auto target = addressed(key);
    auto user = win::widen(key);
    if (!target || !user) return unexpected(StoreFailure::BadKey);
    if (password.find('\0') != std::string_view::npos) return unexpected(StoreFailure::Failed);
    auto wide = win::widen(password);
    if (!wide) return unexpected(StoreFailure::Failed);
    SecretBuffer secret(std::move(*wide));
    const std::size_t bytes = secret.get().size() * sizeof(wchar_t);
    // The limit is in bytes, not characters: 100 ASCII characters count as 200. The check also
    // keeps the cast to DWORD below from losing digits.
    if (bytes > CRED_MAX_CREDENTIAL_BLOB_SIZE) return unexpected(StoreFailure::Failed);
    std::wstring comment = L"Quiravel: password of an eQSL account";
    // The structure only borrows its pointers, so target, user, comment and secret must all stay
    // alive until CredWriteW returns.
    CREDENTIALW cred{};
    cred.Type = CRED_TYPE_GENERIC;
    cred.TargetName = target->data();
    cred.UserName = user->data();
    cred.Comment = comment.data();
    cred.CredentialBlobSize = static_cast<DWORD>(bytes);
    cred.CredentialBlob = reinterpret_cast<LPBYTE>(secret.get().data());
    cred.Persist = CRED_PERSIST_ENTERPRISE;
    // A credential with the same target name and type is overwritten.
    if (!CredWriteW(&cred, 0)) return unexpected(StoreFailure::Failed);
    return {};
  } catch (...) {
    return unexpected(StoreFailure::Failed);
  }

  expected<void, StoreFailure> remove(std::string_view key) override try {
    const auto target = addressed(key);
    if (!target) return unexpected(StoreFailure::BadKey);
    if (!CredDeleteW(target->c_str(), CRED_TYPE_GENERIC, 0) && GetLastError() != ERROR_NOT_FOUND) {
      return unexpected(StoreFailure::Failed);
    }
    return {};
  } catch (...) {
    return unexpected(StoreFailure::Failed);
  }

 private:
  // The length limit applies to the key's own bytes, before the suffix is added.
  static std::optional<std::wstring> addressed(std::string_view key) {
    if (!is_addressable_key(key)) return std::nullopt;
    return target_name(key);
  }
};

}  // namespace

std::shared_ptr<PasswordStore> make_system_password_store(unsigned /*timeout_ms: the store answers at once*/) {
  return std::make_shared<CredentialStore>();
}

}  // namespace quiravel
