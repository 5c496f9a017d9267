/*
 * Checks which web addresses and paths may be handed to the system to open, and that
 * RecordingOpener applies the same kind of limits. Two tables go through the predicates; then
 * accepted and refused requests go through the opener, and its lists must hold the accepted ones
 * alone.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/opener.hpp"
#include "platform/recording_opener.hpp"

namespace quiravel {
namespace {

TEST(Opener, OnlyHttpsAddressesAndAbsolutePaths) {
  const struct {
    std::string_view url;
    bool ok;
  } urls[] = {
      {"https://www.eqsl.cc/qslcard/InBox.cfm", true},
      {"HTTPS://www.eqsl.cc/", true},
      {"http://www.eqsl.cc/", false},
      {"file:///etc/passwd", false},
      {"https://", false},
      {"https:///path", false},
      {"https://host/a b", false},
      {"https://host/\x01", false},
      {"https://host/\xC3\xA8", false},
      {"-https://host", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : urls) EXPECT_EQ(is_openable_web_address(c.url), c.ok) << c.url;
  const std::filesystem::path home = std::filesystem::temp_directory_path();  // absolute on every system
  // Being relative also rules out --help, which a program could take for an option. The explicit
  // length 3 keeps the NUL in the last name; a plain literal would end at "a" and be accepted.
  const struct {
    std::filesystem::path path;
    bool ok;
  } paths[] = {
      {home / "Cartoline eQSL", true},
      {home / "Manuale-Quiravel.pdf", true},
      {"relativo/cartella", false},
      {"--help", false},
      {"", false},
      {home / "a\nb", false},
      {home / std::string("a\0b", 3), false},
  };
  for (const auto& c : paths) EXPECT_EQ(is_openable_path(c.path), c.ok) << c.path;
}

TEST(Opener, RecordingOpenerKeepsWhatItAccepted) {
  RecordingOpener opener;
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "Cartoline";
  EXPECT_TRUE(opener.open_path(folder));
  EXPECT_FALSE(opener.open_path("Cartoline"));
  EXPECT_TRUE(opener.open_web_address("https://www.eqsl.cc/"));
  EXPECT_FALSE(opener.open_web_address("http://www.eqsl.cc/"));
  EXPECT_EQ(opener.paths(), std::vector<std::filesystem::path>{folder});
  EXPECT_EQ(opener.web_addresses(), std::vector<std::string>{"https://www.eqsl.cc/"});
}

}  // namespace
}  // namespace quiravel
