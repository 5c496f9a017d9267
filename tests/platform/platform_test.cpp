/*
 * Checks the folder rules, the file helpers and the password store. The folder rules take the
 * environment and the text of user-dirs.dirs as values, so their table does not depend on the real
 * home. The file test works in a new folder under /tmp, and the store test points the session bus
 * at a socket path that leads nowhere.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/files.hpp"
#include "platform/folders.hpp"
#include "platform/password_store.hpp"

namespace quiravel {
namespace {

namespace fs = std::filesystem;

TEST(Folders, FollowTheXdgRules) {
  // The fields are the home folder, the XDG data home and the XDG config home, in this order.
  const FolderEnv home_only{"/home/u", std::nullopt, std::nullopt};
  const struct {
    const char* what;
    FolderEnv env;
    // Text of user-dirs.dirs. An entry equal to the home folder counts as unset and falls back to
    // Documents, and XDG_DOCUMENTS_DIRX must not match by its prefix. Without a home both results
    // are empty, even when an entry is present.
    std::string user_dirs;
    std::optional<fs::path> data, documents;
  } cases[] = {
      {"defaults", home_only, "", "/home/u/.local/share", "/home/u/Documents"},
      {"xdg data home", {"/home/u", "/data", std::nullopt}, "", "/data", "/home/u/Documents"},
      {"relative xdg data home is ignored", {"/home/u", "rel", std::nullopt}, "", "/home/u/.local/share",
       "/home/u/Documents"},
      {"documents under home", home_only, "# c\nXDG_DOCUMENTS_DIR=\"$HOME/Documenti\"\n", "/home/u/.local/share",
       "/home/u/Documenti"},
      {"absolute documents", home_only, "XDG_DOCUMENTS_DIR=\"/srv/docs\"\n", "/home/u/.local/share", "/srv/docs"},
      {"documents set to home means none", home_only, "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", "/home/u/.local/share",
       "/home/u/Documents"},
      {"last line wins", home_only, "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n",
       "/home/u/.local/share", "/home/u/B"},
      {"other entries only", home_only, "XDG_DOCUMENTS_DIRX=\"/x\"\nXDG_MUSIC_DIR=\"$HOME/M\"\n",
       "/home/u/.local/share", "/home/u/Documents"},
      {"no home", {std::nullopt, std::nullopt, std::nullopt}, "XDG_DOCUMENTS_DIR=\"$HOME/D\"\n", std::nullopt,
       std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(data_home(c.env), c.data) << c.what;
    EXPECT_EQ(documents_folder(c.env, c.user_dirs), c.documents) << c.what;
  }
  EXPECT_EQ(user_dirs_file({"/home/u", std::nullopt, "/cfg"}), fs::path("/cfg/user-dirs.dirs"));
  EXPECT_EQ(user_dirs_file(home_only), fs::path("/home/u/.config/user-dirs.dirs"));
}

TEST(Folders, ProgramFileIsThisTest) {
  const auto exe = program_file();
  ASSERT_TRUE(exe);
  // Tied to the name of the test binary: renaming that target means changing this line.
  EXPECT_EQ(exe->filename(), "test_platform");
}

TEST(Files, TellMissingFromUnreadableAndWriteWhole) {
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char pattern[] = "/tmp/qv-files-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;

  EXPECT_EQ(read_whole_file(dir / "none").error(), ReadFailure::Missing);
  EXPECT_EQ(read_whole_file(dir).error(), ReadFailure::Unreadable);  // a folder
  EXPECT_EQ(read_whole_file(dir / "none" / "below").error(), ReadFailure::Missing);

  const std::string big(200000, 'x');
  ASSERT_TRUE(write_file_synced(dir / "a", big));
  ASSERT_TRUE(write_file_synced(dir / "a", "short"));  // truncates
  EXPECT_EQ(read_whole_file(dir / "a").value(), "short");
  ASSERT_TRUE(write_file_synced(dir / "b", big));
  // The second argument asks for spare room behind the text: the capacity must reach at least
  // 200064 while the size stays 200000.
  const auto padded = read_whole_file(dir / "b", 64);
  ASSERT_TRUE(padded);
  EXPECT_EQ(*padded, big);
  EXPECT_GE(padded->capacity(), big.size() + 64);

  EXPECT_FALSE(write_file_synced(dir, "x"));  // a folder is in the way
  ASSERT_TRUE(replace_file(dir / "b", dir / "a"));
  EXPECT_EQ(read_whole_file(dir / "a").value(), big);
  // The first replace moved b away, so there is no source left and a must stay as it is.
  EXPECT_FALSE(replace_file(dir / "b", dir / "a"));
  fs::remove_all(dir);
}

TEST(SecretStore, FailsQuicklyWithoutASessionBus) {
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quiravel-test-bus", 1);
  const auto store = make_system_password_store(3000);
  // One limit covers write, read and remove together; each has to come back with an error instead
  // of hanging.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(store->write("N0CALL", "pw"));
  EXPECT_FALSE(store->read("N0CALL"));
  EXPECT_FALSE(store->remove("N0CALL"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace quiravel
