/*
 * Shows one file dialog through the desktop portal and blocks the calling thread until it is
 * answered or the portal is lost. PortalCall connects to the session bus, subscribes to the
 * Response signal, makes the call that opens the dialog, then iterates its own main context. The
 * signal handlers share one Answer, whose flags end that wait. Failures to get an answer come back
 * as Unavailable, while a cancel is a result that holds no path.
 */
#include "platform/linux/portal_file_chooser.hpp"

#include <gio/gio.h>

#include <atomic>
#include <optional>
#include <string>

#include "platform/linux/dialog_commands.hpp"
#include "platform/linux/gio_deadline.hpp"

namespace quiravel {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* chooser_interface = "org.freedesktop.portal.FileChooser";

// What the Response signal said, filled in by the signal handler.
struct Answer {
  // Set once a well-formed Response has been handled; result is meaningful only then.
  bool arrived = false;
  // Set when the bus connection closes or the portal's name loses its owner.
  bool portal_gone = false;
  DialogResult result = unexpected(DialogFailure::Unavailable);
};

// Everything one dialog holds, released together. The main context is this thread's own
// while the object lives, so the signal handlers run here and only while we iterate it.
class PortalCall {
 public:
  PortalCall() : context_(g_main_context_new()), cancellable_(g_cancellable_new()) {
    // Must come before connecting and subscribing, because GDBus delivers signals to the context
    // that is the thread's default at that moment.
    g_main_context_push_thread_default(context_);
  }
  PortalCall(const PortalCall&) = delete;
  PortalCall& operator=(const PortalCall&) = delete;
  ~PortalCall() {
    if (connection_ != nullptr) {
      // The handlers hold a pointer to answer_, so they are detached before the object goes away.
      // An id of 0 was never subscribed.
      for (const guint id : {response_id_, owner_id_}) {
        if (id != 0) g_dbus_connection_signal_unsubscribe(connection_, id);
      }
      if (closed_handler_ != 0) g_signal_handler_disconnect(connection_, closed_handler_);
      g_dbus_connection_close(connection_, nullptr, nullptr, nullptr);
      g_object_unref(connection_);
    }
    if (error_ != nullptr) g_error_free(error_);
    g_object_unref(cancellable_);
    // Runs what the closing left behind, so nothing refers to `answer_` afterwards.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    // Undoes the push in the constructor, so the object must be destroyed on the thread that made
    // it.
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }

  DialogResult run(const PortalDialogRequest& request, unsigned call_timeout_ms) {
    if (!connect(call_timeout_ms)) return unexpected(DialogFailure::Unavailable);
    if (request.kind == PortalDialogKind::PickFolder && chooser_version(call_timeout_ms) < 3) {
      return unexpected(DialogFailure::Unavailable);  // older portals cannot pick a folder
    }
    const std::string token = next_token();
    std::string request_path = request_path_for(token);
    // Subscribed before the call is made, on a path worked out in advance, so that a quick answer
    // is not missed.
    subscribe_response(request_path);
    watch_portal();
    const char* method = request.kind == PortalDialogKind::SaveFile ? "SaveFile" : "OpenFile";
    GVariant* reply = nullptr;
    {
      // Covers only the call that opens the dialog. It ends with this block, before the wait for
      // the user, which has no time limit.
      const GioDeadline deadline(cancellable_, call_timeout_ms);
      reply = g_dbus_connection_call_sync(connection_, portal_name, portal_path, chooser_interface, method,
                                          parameters(request, token), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE,
                                          static_cast<gint>(call_timeout_ms), cancellable_, &error_);
    }
    if (reply == nullptr) return unexpected(DialogFailure::Unavailable);
    const gchar* handle = nullptr;
    // handle is borrowed from reply, so reply is released only after the last use of handle.
    g_variant_get(reply, "(&o)", &handle);
    if (handle != nullptr && request_path != handle) {
      // A portal that does not follow the handle token: listen on the path it named.
      request_path = handle;
      g_dbus_connection_signal_unsubscribe(connection_, response_id_);
      subscribe_response(request_path);
    }
    g_variant_unref(reply);
    while (!answer_.arrived && !answer_.portal_gone) g_main_context_iteration(context_, TRUE);
    // An answer that did arrive is used even if the portal left right after it.
    if (!answer_.arrived) return unexpected(DialogFailure::Unavailable);
    return std::move(answer_.result);
  }

 private:
  // A private connection: the shared one ends the whole process when the bus goes away.
  bool connect(unsigned timeout_ms) {
    // Looking up the address and connecting take no timeout of their own, only a cancellable, so
    // the deadline bounds both.
    const GioDeadline deadline(cancellable_, timeout_ms);
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, cancellable_, &error_);
    if (address == nullptr) return false;
    connection_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable_, &error_);
    g_free(address);
    if (connection_ == nullptr) return false;
    g_dbus_connection_set_exit_on_close(connection_, FALSE);
    // Losing the bus would otherwise leave run waiting for a signal that cannot come.
    closed_handler_ = g_signal_connect(connection_, "closed", G_CALLBACK(+[](GDBusConnection*, gboolean, GError*, gpointer a) {
                                         static_cast<Answer*>(a)->portal_gone = true;
                                       }),
                                       &answer_);
    return true;
  }

  // The file chooser's interface version; 0 when it cannot be read.
  guint32 chooser_version(unsigned timeout_ms) {
    const GioDeadline deadline(cancellable_, timeout_ms);
    GVariant* reply = g_dbus_connection_call_sync(
        connection_, portal_name, portal_path, "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", chooser_interface, "version"), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
        static_cast<gint>(timeout_ms), cancellable_, &error_);
    if (reply == nullptr) {
      // GLib needs an empty error slot for the next call that reports through it.
      g_clear_error(&error_);
      return 0;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // The property arrives wrapped in a variant, so its inner type is checked before it is read;
    // another type counts as version 0.
    const guint32 version = g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32) ? g_variant_get_uint32(value) : 0;
    g_variant_unref(value);
    g_variant_unref(reply);
    return version;
  }

  static std::string next_token() {
    // Shared by the dialogs of the whole process, so requests get different tokens: "quiravel1",
    // then "quiravel2".
    static std::atomic<unsigned> counter{0};
    return "quiravel" + std::to_string(counter.fetch_add(1) + 1);
  }

  // Where the portal puts the request: the caller's unique name without its ":" and with "."
  // turned into "_", then the token.
  std::string request_path_for(const std::string& token) const {
    // For the unique name ":1.42" and token "quiravel1", the path ends in
    // "/request/1_42/quiravel1".
    std::string sender = g_dbus_connection_get_unique_name(connection_);
    if (!sender.empty() && sender.front() == ':') sender.erase(0, 1);
    for (char& c : sender) {
      if (c == '.') c = '_';
    }
    return std::string(portal_path) + "/request/" + sender + "/" + token;
  }

  void subscribe_response(const std::string& path) {
    // Overwrites response_id_, so run drops the old subscription before it subscribes to another
    // path.
    response_id_ = g_dbus_connection_signal_subscribe(
        connection_, portal_name, "org.freedesktop.portal.Request", "Response", path.c_str(), nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, &PortalCall::on_response, &answer_, nullptr);
  }

  // The portal leaving the bus ends the wait: its answer would never come.
  void watch_portal() {
    // The portal's name is passed as the first-argument filter, so owner changes of other names do
    // not reach the handler.
    owner_id_ = g_dbus_connection_signal_subscribe(
        connection_, "org.freedesktop.DBus", "org.freedesktop.DBus", "NameOwnerChanged", "/org/freedesktop/DBus",
        portal_name, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params, gpointer a) {
          const gchar* new_owner = nullptr;
          g_variant_get(params, "(&s&s&s)", nullptr, nullptr, &new_owner);
          // An empty new owner means the name was given up. A portal that is just starting has a
          // new owner and does not end the wait.
          if (new_owner == nullptr || *new_owner == '\0') static_cast<Answer*>(a)->portal_gone = true;
        },
        &answer_, nullptr);
  }

  static void on_response(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* params,
                          gpointer data) {
    auto& answer = *static_cast<Answer*>(data);
    // A signal of another shape is ignored and the wait goes on; g_variant_get needs the exact
    // type.
    if (!g_variant_is_of_type(params, G_VARIANT_TYPE("(ua{sv})"))) return;
    answer.arrived = true;
    guint32 code = 2;
    GVariant* results = nullptr;
    // The @ form hands over a reference to the dictionary, which is released at the end.
    g_variant_get(params, "(u@a{sv})", &code, &results);
    // 0: chosen; 1: cancelled; 2: ended some other way, which the user sees as a cancel too.
    answer.result = std::optional<std::filesystem::path>();
    if (code == 0) {
      // A success without a usable file path counts as a failure, not as a cancel, so the caller
      // may try another kind of dialog.
      answer.result = unexpected(DialogFailure::Unavailable);
      const gchar** uris = nullptr;
      if (g_variant_lookup(results, "uris", "^a&s", &uris) && uris != nullptr) {
        if (uris[0] != nullptr) {
          // Only the first address is used, since the result holds a single path.
          if (auto path = path_of_file_uri(uris[0])) answer.result = std::move(path);
        }
        // Only the array is owned here; its strings belong to results, so they are not freed one
        // by one.
        g_free(static_cast<gpointer>(uris));
      }
    }
    g_variant_unref(results);
  }

  // Builds an array of filters, each a name with its list of patterns.
  static GVariant* filters_variant(const std::vector<FileFilter>& filters) {
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("a(sa(us))"));
    for (const FileFilter& f : filters) {
      GVariantBuilder patterns;
      g_variant_builder_init(&patterns, G_VARIANT_TYPE("a(us)"));
      for (const std::string& p : filter_patterns(f)) g_variant_builder_add(&patterns, "(us)", 0u, p.c_str());
      // Adding the inner builder also ends it, so each filter starts with a new one.
      g_variant_builder_add(&list, "(sa(us))", f.name.c_str(), &patterns);
    }
    return g_variant_builder_end(&list);
  }

  // Returns a floating variant, which the D-Bus call takes over, so run does not release it.
  static GVariant* parameters(const PortalDialogRequest& request, const std::string& token) {
    GVariantBuilder options;
    g_variant_builder_init(&options, G_VARIANT_TYPE_VARDICT);
    // Asks the portal to use the token in the request's path, which is what makes
    // request_path_for's result match.
    g_variant_builder_add(&options, "{sv}", "handle_token", g_variant_new_string(token.c_str()));
    g_variant_builder_add(&options, "{sv}", "modal", g_variant_new_boolean(TRUE));
    if (request.kind == PortalDialogKind::PickFolder) {
      // Choosing a folder goes through the OpenFile method as well; this option is what tells the
      // two apart.
      g_variant_builder_add(&options, "{sv}", "directory", g_variant_new_boolean(TRUE));
    }
    if (request.kind == PortalDialogKind::SaveFile) {
      g_variant_builder_add(&options, "{sv}", "current_name", g_variant_new_string(request.current_name.c_str()));
    }
    // The option is left out altogether when there are no filters.
    if (!request.filters.empty()) g_variant_builder_add(&options, "{sv}", "filters", filters_variant(request.filters));
    return g_variant_new("(ssa{sv})", "", request.title.c_str(), &options);
  }

  GMainContext* context_;
  GCancellable* cancellable_;
  GDBusConnection* connection_ = nullptr;
  // Filled by a failing step and freed in the destructor, unless chooser_version clears it first.
  GError* error_ = nullptr;
  guint response_id_ = 0;
  guint owner_id_ = 0;
  gulong closed_handler_ = 0;
  Answer answer_;
};

}  // namespace

DialogResult portal_file_dialog(const PortalDialogRequest& request, unsigned call_timeout_ms) {
  try {
    // Lives for this one dialog. Its destructor restores the thread's default context on a normal
    // return and also when run throws a std::exception.
    PortalCall call;
    return call.run(request, call_timeout_ms);
  } catch (const std::exception&) {
    return unexpected(DialogFailure::Unavailable);  // the deadline's thread could not start
  }
}

}  // namespace quiravel
