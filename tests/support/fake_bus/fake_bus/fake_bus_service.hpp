#pragma once
// One object of a stand-in D-Bus service: a private connection to the bus, the object
// registered from its introspection XML, the service's well-known name owned, and the calls
// served on a thread of its own until the service is destroyed.

#include <gio/gio.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace quiravel::testing {

class FakeBusService {
 public:
  // `vtable` and `user` serve the first interface of `xml` at `object_path`.
  FakeBusService(GBusType bus, const char* name, const char* object_path, const char* xml,
                 const GDBusInterfaceVTable* vtable, void* user)
      : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {
    thread_ = std::thread([=, this] { serve(bus, name, object_path, xml, vtable, user); });
    std::unique_lock lock(mutex_);
    ready_cv_.wait(lock, [this] { return ready_; });
  }
  FakeBusService(const FakeBusService&) = delete;
  FakeBusService& operator=(const FakeBusService&) = delete;
  ~FakeBusService() {
    g_main_loop_quit(loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
  }

  bool owns_name() const { return owns_; }
  // For signals; safe from any thread.
  GDBusConnection* connection() const { return connection_; }
  // Leaves the bus at once, as a crashed service would.
  void vanish() {
    if (connection_ != nullptr) (void)g_dbus_connection_close_sync(connection_, nullptr, nullptr);
  }

 private:
  void serve(GBusType bus, const char* name, const char* object_path, const char* xml,
             const GDBusInterfaceVTable* vtable, void* user) {
    g_main_context_push_thread_default(context_);
    gchar* address = g_dbus_address_get_for_bus_sync(bus, nullptr, nullptr);
    connection_ = address == nullptr
                      ? nullptr
                      : g_dbus_connection_new_for_address_sync(
                            address,
                            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                            nullptr, nullptr, nullptr);
    g_free(address);
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(xml, nullptr);
    if (connection_ != nullptr && node != nullptr) {
      g_dbus_connection_set_exit_on_close(connection_, FALSE);
      g_dbus_connection_register_object(connection_, object_path, node->interfaces[0], vtable, user, nullptr,
                                        nullptr);
      GVariant* reply = g_dbus_connection_call_sync(
          connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", name, 4u), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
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
    if (connection_ != nullptr) {
      (void)g_dbus_connection_close_sync(connection_, nullptr, nullptr);
      g_object_unref(connection_);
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
  GDBusConnection* connection_ = nullptr;
};

}  // namespace quiravel::testing
