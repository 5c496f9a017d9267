// The keep-awake request against a stand-in for logind on a private bus (the wrapper script
// starts the bus and names it as the system bus).

#include <fcntl.h>
#include <gio/gio.h>
#include <gio/gunixfdlist.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "fake_bus/fake_bus_service.hpp"
#include "platform/keep_awake.hpp"

namespace quiravel {
namespace {

constexpr const char* logind_xml =
    "<node><interface name='org.freedesktop.login1.Manager'><method name='Inhibit'>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='h' direction='out'/></method></interface></node>";

// Owns org.freedesktop.login1 and answers Inhibit with the write end of a pipe, keeping the read
// end: it hangs up once every copy of the write end is closed.
class FakeLogind {
 public:
  FakeLogind() : service_(G_BUS_TYPE_SYSTEM, "org.freedesktop.login1", "/org/freedesktop/login1", logind_xml, &vtable, this) {}
  ~FakeLogind() {
    for (const int fd : read_ends_) ::close(fd);
  }
  bool owns_name() const { return service_.owns_name(); }

  struct Call {
    std::string what, who, why, mode;
  };
  std::vector<Call> calls() {
    const std::lock_guard lock(mutex_);
    return calls_;
  }
  // Whether the inhibitor handed out by call `i` has been let go.
  bool released(std::size_t i, int wait_ms) {
    int fd = -1;
    {
      const std::lock_guard lock(mutex_);
      fd = read_ends_.at(i);
    }
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, wait_ms) == 1 && (p.revents & (POLLHUP | POLLIN)) != 0;
  }

 private:
  static void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                      GDBusMethodInvocation* invocation, gpointer user) {
    auto* self = static_cast<FakeLogind*>(user);
    const gchar *what = nullptr, *who = nullptr, *why = nullptr, *mode = nullptr;
    g_variant_get(params, "(&s&s&s&s)", &what, &who, &why, &mode);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.Failed", "pipe");
      return;
    }
    GUnixFDList* list = g_unix_fd_list_new();
    const gint index = g_unix_fd_list_append(list, fds[1], nullptr);
    ::close(fds[1]);
    {
      const std::lock_guard lock(self->mutex_);
      self->calls_.push_back({what, who, why, mode});
      self->read_ends_.push_back(fds[0]);
    }
    g_dbus_method_invocation_return_value_with_unix_fd_list(invocation, g_variant_new("(h)", index), list);
    g_object_unref(list);
  }
  static constexpr GDBusInterfaceVTable vtable{&FakeLogind::on_call, nullptr, nullptr, {}};

  std::mutex mutex_;
  std::vector<Call> calls_;
  std::vector<int> read_ends_;
  testing::FakeBusService service_;  // last: it stops serving before the rest goes
};

TEST(KeepAwake, HoldsLogindsSleepInhibitorUntilWithdrawn) {
  ASSERT_NE(std::getenv("DBUS_SYSTEM_BUS_ADDRESS"), nullptr) << "run through with_private_bus.sh";
  const auto keep = make_system_keep_awake(2000);

  // No logind on the bus yet: nothing held, and no long wait.
  const auto start = std::chrono::steady_clock::now();
  keep->set_awake(true);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));

  FakeLogind logind;
  ASSERT_TRUE(logind.owns_name());
  keep->set_awake(true);
  keep->set_awake(true);  // already held: not asked again
  const auto calls = logind.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].what, "sleep");
  EXPECT_EQ(calls[0].who, "Quiravel");
  EXPECT_EQ(calls[0].why, "Scaricamento automatico");
  EXPECT_EQ(calls[0].mode, "block");
  EXPECT_FALSE(logind.released(0, 200));

  keep->set_awake(false);
  EXPECT_TRUE(logind.released(0, 2000));
  keep->set_awake(true);
  EXPECT_EQ(logind.calls().size(), 2u);
}

// Without any system bus the request is silently nothing.
TEST(KeepAwake, NothingWithoutASystemBus) {
  const char* saved = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  const std::string restore = saved != nullptr ? saved : "";
  ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quiravel-test-bus", 1);
  const auto keep = make_system_keep_awake(2000);
  const auto start = std::chrono::steady_clock::now();
  keep->set_awake(true);
  keep->set_awake(false);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  if (saved != nullptr) {
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", restore.c_str(), 1);
  } else {
    ::unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
}

}  // namespace
}  // namespace quiravel
