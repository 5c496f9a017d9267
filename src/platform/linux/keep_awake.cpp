// Keeping the system awake through logind: its Inhibit("sleep", ...) call on the system bus
// hands back a file descriptor, and the inhibitor lasts until that descriptor is closed.
#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <unistd.h>

#include "i18n/tr.hpp"
#include "platform/keep_awake.hpp"
#include "platform/linux/gio_deadline.hpp"

namespace quiravel {
namespace {

// Releases the GIO objects of one Inhibit call together.
struct InhibitCall {
  GCancellable* cancellable = g_cancellable_new();
  GError* error = nullptr;
  gchar* address = nullptr;
  GDBusConnection* connection = nullptr;
  GVariant* reply = nullptr;
  GUnixFDList* fds = nullptr;

  InhibitCall() = default;
  InhibitCall(const InhibitCall&) = delete;
  InhibitCall& operator=(const InhibitCall&) = delete;
  ~InhibitCall() {
    if (fds != nullptr) g_object_unref(fds);
    if (reply != nullptr) g_variant_unref(reply);
    if (connection != nullptr) {
      // Closed in GDBus's own thread: a bus that stopped answering cannot hold the caller here.
      g_dbus_connection_close(connection, nullptr, nullptr, nullptr);
      g_object_unref(connection);
    }
    g_free(address);
    if (error != nullptr) g_error_free(error);
    g_object_unref(cancellable);
  }

  // Drops the error of a step, so the next step can report its own.
  bool failed() {
    if (error == nullptr) return false;
    g_error_free(error);
    error = nullptr;
    return true;
  }
};

// The inhibitor's descriptor, or -1 when the system bus or logind is absent or refuses.
int take_sleep_inhibitor(unsigned timeout_ms) {
  InhibitCall call;
  const GioDeadline deadline(call.cancellable, timeout_ms);
  // A private connection: the shared one would end the whole process if the bus went away.
  call.address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, call.cancellable, &call.error);
  if (call.address == nullptr || call.failed()) return -1;
  call.connection = g_dbus_connection_new_for_address_sync(
      call.address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, call.cancellable, &call.error);
  if (call.connection == nullptr || call.failed()) return -1;
  const std::string why(tr("Scaricamento automatico"));
  call.reply = g_dbus_connection_call_with_unix_fd_list_sync(
      call.connection, "org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
      "Inhibit", g_variant_new("(ssss)", "sleep", "Quiravel", why.c_str(), "block"), G_VARIANT_TYPE("(h)"),
      G_DBUS_CALL_FLAGS_NO_AUTO_START, static_cast<gint>(timeout_ms), nullptr, &call.fds, call.cancellable,
      &call.error);
  if (call.reply == nullptr || call.failed() || call.fds == nullptr) return -1;
  gint32 index = -1;
  g_variant_get(call.reply, "(h)", &index);
  const int fd = g_unix_fd_list_get(call.fds, index, &call.error);
  if (fd < 0 || call.failed()) return -1;
  (void)::fcntl(fd, F_SETFD, FD_CLOEXEC);
  return fd;
}

class LogindKeepAwake final : public KeepAwake {
 public:
  explicit LogindKeepAwake(unsigned timeout_ms) : timeout_ms_(timeout_ms) {}
  LogindKeepAwake(const LogindKeepAwake&) = delete;
  LogindKeepAwake& operator=(const LogindKeepAwake&) = delete;
  ~LogindKeepAwake() override { release(); }

  void set_awake(bool awake) noexcept override {
    const std::lock_guard lock(mutex_);
    if (!awake) return release();
    if (fd_ >= 0) return;
    try {
      fd_ = take_sleep_inhibitor(timeout_ms_);
    } catch (...) {
      fd_ = -1;  // the deadline's thread could not start: nothing is held
    }
  }

 private:
  void release() noexcept {
    if (fd_ >= 0) (void)::close(fd_);
    fd_ = -1;
  }

  std::mutex mutex_;
  unsigned timeout_ms_;
  int fd_ = -1;
};

}  // namespace

std::shared_ptr<KeepAwake> make_system_keep_awake(unsigned timeout_ms) {
  return std::make_shared<LogindKeepAwake>(timeout_ms);
}

}  // namespace quiravel
