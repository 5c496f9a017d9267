// Passwords in the desktop keyring through libsecret's synchronous calls. A call that gets no
// answer (no keyring, a keyring that never replies) is cancelled after a deadline, so the
// caller, which may hold the shared state's lock, never hangs.
#include <libsecret/secret.h>

#include <memory>

#include "model/text.hpp"
#include "platform/linux/gio_deadline.hpp"
#include "platform/password_store.hpp"

namespace quiravel {
namespace {

const SecretSchema* schema() {
  // Built once, on the first call, and kept for the life of the process, so the returned pointer
  // stays valid.
  static const SecretSchema s = [] {
    // Value initialisation leaves the remaining attribute slots with a null name, which is how
    // libsecret finds the end of the list.
    SecretSchema v{};
    v.name = "Quiravel";
    // With no flags set, libsecret matches the schema name as well as the attributes, so changing
    // the name would hide the passwords already stored.
    v.flags = SECRET_SCHEMA_NONE;
    v.attributes[0].name = "account";
    v.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
    return v;
  }();
  return &s;
}

// One call's attributes, cancellable and error, released together.
class Call {
 public:
  // The table is made without free functions and holds bare pointers, so key_ must live as long as
  // attributes_ does. The key is copied for that reason: the caller's view need not end in a NUL.
  explicit Call(std::string_view key)
      : key_(key), attributes_(g_hash_table_new(g_str_hash, g_str_equal)), cancellable_(g_cancellable_new()) {
    g_hash_table_insert(attributes_, const_cast<char*>("account"), key_.data());
  }
  // A copy would release the same GLib objects twice, and its table would still point into the
  // first object's key_.
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  ~Call() {
    if (error_ != nullptr) g_error_free(error_);
    g_object_unref(cancellable_);
    g_hash_table_unref(attributes_);
  }
  GHashTable* attributes() const noexcept { return attributes_; }
  GCancellable* cancellable() const noexcept { return cancellable_; }
  GError** error() noexcept { return &error_; }

  // A deadline that cancels the call leaves G_IO_ERROR_CANCELLED, which is in the G_IO_ERROR
  // domain and so becomes Unavailable. Errors from other domains, and a refusal without an error,
  // become Failed.
  StoreFailure failure() const noexcept {
    if (error_ == nullptr) return StoreFailure::Failed;
    if (error_->domain == G_IO_ERROR || error_->domain == G_DBUS_ERROR) return StoreFailure::Unavailable;
    return StoreFailure::Failed;
  }

 private:
  std::string key_;
  GHashTable* attributes_;
  GCancellable* cancellable_;
  GError* error_ = nullptr;
};

class SecretPasswordStore final : public PasswordStore {
 public:
  explicit SecretPasswordStore(unsigned timeout_ms) : timeout_ms_(timeout_ms) {}

  expected<std::optional<std::string>, StoreFailure> read(std::string_view key) override try {
    if (!is_addressable_key(key)) return unexpected(StoreFailure::BadKey);
    Call call(key);
    gchar* secret = nullptr;
    {
      // The inner braces end the deadline as soon as the call returns, before its result is
      // examined.
      const GioDeadline deadline(call.cancellable(), timeout_ms_);
      secret = secret_password_lookupv_sync(schema(), call.attributes(), call.cancellable(), call.error());
    }
    // Freed (and wiped) by libsecret even when the copy below throws.
    const std::unique_ptr<gchar, decltype(&secret_password_free)> owned(secret, &secret_password_free);
    // The error is tested before the pointer, because a null secret alone only means that nothing
    // is stored under this key.
    if (*call.error() != nullptr) return unexpected(call.failure());
    if (secret == nullptr) return std::optional<std::string>{};
    std::optional<std::string> password{std::string(secret)};
    // Another program can write an item with these attributes, so the promise of UTF-8 to callers
    // is checked here.
    if (!is_valid_utf8(*password)) return unexpected(StoreFailure::Failed);
    return password;
  } catch (...) {
    return unexpected(StoreFailure::Unavailable);
  }

  expected<void, StoreFailure> write(std::string_view key, std::string_view password) override try {
    if (!is_addressable_key(key)) return unexpected(StoreFailure::BadKey);
    // The secret is passed as a C string, which ends at the first NUL: "ab\0cd" would be stored as
    // "ab".
    if (password.find('\0') != std::string_view::npos) return unexpected(StoreFailure::Failed);
    Call call(key);
    // The label is only what a keyring viewer shows; lookups go by schema and attributes. Key
    // "abc" gives "Quiravel abc".
    const std::string label = std::string(password_service_name) + " " + std::string(key);
    const std::string secret(password);
    gboolean stored = FALSE;
    {
      const GioDeadline deadline(call.cancellable(), timeout_ms_);
      // An item in the default collection with the same attributes is updated, so a second write
      // replaces the password.
      stored = secret_password_storev_sync(schema(), call.attributes(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                           secret.c_str(), call.cancellable(), call.error());
    }
    // The return value decides, not the error, so a FALSE that comes without an error still counts
    // as a failure.
    if (stored == FALSE) return unexpected(call.failure());
    return {};
  } catch (...) {
    return unexpected(StoreFailure::Unavailable);
  }

  expected<void, StoreFailure> remove(std::string_view key) override try {
    if (!is_addressable_key(key)) return unexpected(StoreFailure::BadKey);
    Call call(key);
    {
      const GioDeadline deadline(call.cancellable(), timeout_ms_);
      // FALSE without an error means nothing was stored: that is success here.
      secret_password_clearv_sync(schema(), call.attributes(), call.cancellable(), call.error());
    }
    if (*call.error() != nullptr) return unexpected(call.failure());
    return {};
  } catch (...) {
    return unexpected(StoreFailure::Unavailable);
  }

 private:
  // Applies to one library call; each operation starts its own deadline.
  unsigned timeout_ms_;
};

}  // namespace

// Contacts no keyring yet: a missing one shows up as a failure of the first operation.
std::shared_ptr<PasswordStore> make_system_password_store(unsigned timeout_ms) {
  return std::make_shared<SecretPasswordStore>(timeout_ms);
}

}  // namespace quiravel
