// The file dialogs against a stand-in for the desktop portal on a private session bus (the
// wrapper script starts the bus).
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fake_bus/fake_bus_service.hpp"
#include "platform/linux/system_file_dialogs.hpp"

namespace quiravel {
namespace {

// Describes the two methods and the version property to GDBus. The Response signal is not part of
// it, since it belongs to the Request interface and on_call emits it directly.
constexpr const char* portal_xml =
    "<node><interface name='org.freedesktop.portal.FileChooser'>"
    "<method name='OpenFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<method name='SaveFile'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='a{sv}' direction='in'/><arg type='o' direction='out'/></method>"
    "<property name='version' type='u' access='read'/></interface></node>";

// Answers every dialog with the prepared response (code and URIs) right after the call,
// as the desktop does once the user closed the dialog; or never, when told to keep silent.
class FakePortal {
 public:
  // Passes itself as the user pointer of the callbacks. service_ is built after the mutex and the
  // prepared answer, so these exist before a call can come in.
  explicit FakePortal(guint32 version)
      : version_(version),
        service_(G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                 portal_xml, &vtable, this) {}

  bool owns_name() const { return service_.owns_name(); }
  // The answer stays in force for every later call until it is replaced, and it also ends an
  // earlier keep_silent.
  void answer(guint32 code, std::vector<std::string> uris) {
    const std::lock_guard lock(mutex_);
    code_ = code;
    uris_ = std::move(uris);
    silent_ = false;
  }
  // Calls are still recorded and still get their request handle; only the Response signal is held
  // back.
  void keep_silent() {
    const std::lock_guard lock(mutex_);
    silent_ = true;
  }
  void vanish() { service_.vanish(); }

  struct Call {
    std::string method, title, options;  // the options as GVariant text
  };
  // Returns a copy made under the lock, so a test can look through it while the service goes on.
  std::vector<Call> calls() {
    const std::lock_guard lock(mutex_);
    return calls_;
  }

 private:
  // Answers in two steps, as the portal protocol does: the method returns a request handle at
  // once, and the user's choice follows as a Response signal on that handle. The mutex is held
  // from the recording to the signal, so answer() cannot change the code or the URIs halfway.
  static void on_call(GDBusConnection* connection, const gchar* sender, const gchar*, const gchar*,
                      const gchar* method, GVariant* params, GDBusMethodInvocation* invocation, gpointer user) {
    auto* self = static_cast<FakePortal*>(user);
    const gchar *parent = nullptr, *title = nullptr;
    GVariant* options = nullptr;
    // The & strings point into params and must not be freed; the @ takes a new reference to the
    // options, which is why they are released below.
    g_variant_get(params, "(&s&s@a{sv})", &parent, &title, &options);
    // Stays "t" when the caller sent no handle_token. A token that was found is borrowed from
    // options, so the handle is put together before they are released.
    const gchar* token = "t";
    g_variant_lookup(options, "handle_token", "&s", &token);
    std::string who = sender + 1;  // without the ":"
    // The caller can work out the handle in advance: sender :1.42 with token abc gives a path
    // ending in request/1_42/abc.
    for (char& c : who) {
      if (c == '.') c = '_';
    }
    const std::string handle = "/org/freedesktop/portal/desktop/request/" + who + "/" + token;
    gchar* text = g_variant_print(options, FALSE);
    const std::lock_guard lock(self->mutex_);
    self->calls_.push_back({method, title, text});
    g_free(text);
    g_variant_unref(options);
    // The reply goes out before the signal, so the caller has its handle first. This call also
    // uses up the invocation.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", handle.c_str()));
    if (self->silent_) return;
    GVariantBuilder results;
    g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
    std::vector<const gchar*> uris;
    for (const std::string& u : self->uris_) uris.push_back(u.c_str());
    // The length of -1 below makes GLib count up to a null pointer, so the list must end with one,
    // even when there are no URIs.
    uris.push_back(nullptr);
    g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris.data(), -1));
    // Addressed to the caller alone, not broadcast. Building the tuple also consumes the results
    // builder.
    g_dbus_connection_emit_signal(connection, sender, handle.c_str(), "org.freedesktop.portal.Request", "Response",
                                  g_variant_new("(ua{sv})", self->code_, &results), nullptr);
  }
  // version is the only property, so its name need not be looked at. version_ does not change
  // after construction and is read without the lock.
  static GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                          gpointer user) {
    return g_variant_new_uint32(static_cast<FakePortal*>(user)->version_);
  }
  static constexpr GDBusInterfaceVTable vtable{&FakePortal::on_call, &FakePortal::on_get, nullptr, {}};

  guint32 version_;
  std::mutex mutex_;
  // 1 is the portal's code for a cancel, so a portal without a prepared answer behaves as if the
  // user closed the dialog.
  guint32 code_ = 1;
  std::vector<std::string> uris_;
  bool silent_ = false;
  std::vector<Call> calls_;
  testing::FakeBusService service_;  // last: it stops serving before the rest goes
};

// Both program names are empty, so nothing can step in for the portal and its failure reaches the
// test as Unavailable.
std::unique_ptr<FileDialogs> portal_only() {
  return make_linux_file_dialogs({.use_portal = true, .portal_call_timeout_ms = 3000, .zenity = "", .kdialog = ""});
}

class PortalTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running without a bus.
  void SetUp() override { ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "run through with_private_bus.sh"; }
};

TEST_F(PortalTest, OpenFileAsksWithTitleAndFiltersAndGivesTheChosenPath) {
  FakePortal portal(3);
  ASSERT_TRUE(portal.owns_name());
  portal.answer(0, {"file:///home/u/il%20mio%20log.adi"});
  const DialogResult r = portal_only()->open_file({"Scegli il log", {{"Log ADIF", {"adi"}}, {"Tutti i file", {"*"}}}});
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, std::filesystem::path("/home/u/il mio log.adi"));
  const auto calls = portal.calls();
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].method, "OpenFile");
  EXPECT_EQ(calls[0].title, "Scegli il log");
  // GVariant text gives the number type only on the first element of an array, hence uint32 on the
  // first pair and a plain 0 on the others.
  EXPECT_NE(calls[0].options.find("'filters': <[('Log ADIF', [(uint32 0, '*.adi'), (0, '*.ADI')]), ('Tutti i file', [(0, '*')])]>"),
            std::string::npos)
      << calls[0].options;
  EXPECT_NE(calls[0].options.find("'modal': <true>"), std::string::npos) << calls[0].options;
}

TEST_F(PortalTest, SaveFileProposesTheNameAndReportsACancel) {
  FakePortal portal(3);
  portal.answer(1, {});
  const DialogResult r = portal_only()->save_file({"", "log.adi", {{"ADIF", {"adi"}}}});
  ASSERT_TRUE(r);
  // The result holds a value, but an empty one: a cancel, not a failure.
  EXPECT_FALSE(*r);
  const auto calls = portal.calls();
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_EQ(calls[0].method, "SaveFile");
  EXPECT_NE(calls[0].options.find("'current_name': <'log.adi'>"), std::string::npos) << calls[0].options;
}

TEST_F(PortalTest, FoldersNeedAPortalThatCanPickThem) {
  {
    // The inner block ends this portal before the next one claims the same bus name.
    FakePortal portal(3);
    portal.answer(0, {"file:///home/u/Cartoline"});
    const DialogResult r = portal_only()->pick_folder({"Dove salvare le cartoline"});
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, std::filesystem::path("/home/u/Cartoline"));
    ASSERT_EQ(portal.calls().size(), 1U);
    EXPECT_NE(portal.calls()[0].options.find("'directory': <true>"), std::string::npos);
  }
  FakePortal old_portal(2);
  old_portal.answer(0, {"file:///home/u/file.txt"});
  EXPECT_EQ(portal_only()->pick_folder({"Dove"}).error(), DialogFailure::Unavailable);
  // Version 2 must be turned down from the version property alone: the file answer prepared above
  // is never asked for.
  EXPECT_TRUE(old_portal.calls().empty());
}

TEST_F(PortalTest, AnswersThatNameNoLocalFileAreNoChoice) {
  FakePortal portal(3);
  // Code 0 says the user chose something, but neither an empty list nor a web address gives a
  // local path. That is reported as a failure, not as a cancel.
  for (const std::vector<std::string>& uris : {std::vector<std::string>{}, {"https://example.org/x.adi"}}) {
    portal.answer(0, uris);
    EXPECT_EQ(portal_only()->open_file({"Scegli", {}}).error(), DialogFailure::Unavailable);
  }
}

TEST_F(PortalTest, NoPortalOrAVanishingOneIsNoDialog) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(portal_only()->open_file({"Scegli", {}}).error(), DialogFailure::Unavailable);
  // Three seconds is also the call timeout of portal_only, so a missing portal has to be noticed
  // without waiting it out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));

  FakePortal portal(3);
  // The call gets its handle and then no Response; what ends the wait is the portal leaving the
  // bus 300 ms later.
  portal.keep_silent();
  std::thread leave([&portal] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    portal.vanish();
  });
  EXPECT_EQ(portal_only()->open_file({"Scegli", {}}).error(), DialogFailure::Unavailable);
  // The thread uses portal by reference, so it must end before portal is destroyed.
  leave.join();
  // One recorded call shows that the request had reached the portal before it left.
  EXPECT_EQ(portal.calls().size(), 1U);
}

}  // namespace
}  // namespace quiravel
