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
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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
  FakeLogind() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    thread_ = std::thread([this] { serve(); });
    std::unique_lock lock(mutex_);
    ready_cv_.wait(lock, [this] { return ready_; });
  }
  ~FakeLogind() {
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
    for (const int fd : read_ends_) ::close(fd);
  }
  bool owns_name() const { return owns_; }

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

  void serve() {
    g_main_context_push_thread_default(context_);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr);
    GDBusConnection* connection =
        address == nullptr ? nullptr
                           : g_dbus_connection_new_for_address_sync(
                                 address,
                                 static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                   G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                 nullptr, nullptr, nullptr);
    g_free(address);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(logind_xml, nullptr);
    if (connection != nullptr && node != nullptr) {
      static const GDBusInterfaceVTable vtable{&FakeLogind::on_call, nullptr, nullptr, {}};
      g_dbus_connection_register_object(connection, "/org/freedesktop/login1", node->interfaces[0], &vtable, this,
                                        nullptr, nullptr);
      GVariant* reply = g_dbus_connection_call_sync(
          connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.login1", 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000,
          nullptr, nullptr);
      if (reply != nullptr) {
        guint32 result = 0;
        g_variant_get(reply, "(u)", &result);
        owns_ = result == 1;
        g_variant_unref(reply);
      }
    }
    {
      const std::lock_guard lock(mutex_);
      ready_ = true;
    }
    ready_cv_.notify_all();
    g_main_loop_run(loop_);
    if (connection != nullptr) {
      (void)g_dbus_connection_close_sync(connection, nullptr, nullptr);
      g_object_unref(connection);
    }
    if (node != nullptr) g_dbus_node_info_unref(node);
    g_main_context_pop_thread_default(context_);
  }

  GMainContext* context_;
  GMainLoop* loop_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable ready_cv_;
  bool ready_ = false;
  bool owns_ = false;
  std::vector<Call> calls_;
  std::vector<int> read_ends_;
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
