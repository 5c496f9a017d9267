// Reading the command line and settling the data folder.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "shell/options.hpp"

namespace quiravel {
namespace {

// The views point at string literals, which outlive the call.
CommandLine parse(std::vector<std::string_view> args) { return parse_command_line(args); }

// Each option with a value swallows the next argument unread, so the first `--esempio` becomes the
// data folder. The language ignores case and surrounding spaces, and the unknown word `strano` is
// passed over without stopping the reading.
TEST(CommandLine, OptionsTakeTheNextArgumentWhateverItLooksLike) {
  const CommandLine c = parse({"--dati", "--esempio", "--pagina", "log", "--lingua", " EN ", "--screenshot",
                               "out/a.png", "--misura", "1400x900", "strano", "--esempio"});
  EXPECT_EQ(c.data_dir, std::filesystem::path("--esempio"));
  EXPECT_EQ(c.page, "log");
  EXPECT_EQ(c.language, Language::English);
  EXPECT_EQ(c.screenshot, std::filesystem::path("out/a.png"));
  EXPECT_EQ(c.size, (WindowSize{1400, 900}));
  EXPECT_TRUE(c.sample_data);  // only the second --esempio counts as the option
  EXPECT_FALSE(c.icon_file);
}

// A compact picture of what a command line set, for table rows.
std::string describe(const CommandLine& c) {
  std::string out;
  out += "dati=" + (c.data_dir ? c.data_dir->string() : "-");
  out += " pagina=" + c.page.value_or("-");
  out += " shot=" + (c.screenshot ? c.screenshot->string() : "-");
  // The width alone is enough here, as the rows only tell a size that is set from one that is not.
  out += " misura=" + (c.size ? std::to_string(static_cast<int>(c.size->width)) : "-");
  // Printed as a number: the rows show 255 when no known language was given and 0 for Italian.
  out += " lingua=" + std::to_string(static_cast<int>(c.language));
  return out;
}

// A repeated option starts afresh: with no value, or a size that does not parse, it drops the
// earlier value instead of keeping it. So `--dati a --dati` ends with no folder, and `1400X900`
// with its capital X clears the 1400x900 before it.
TEST(CommandLine, LastOccurrenceWinsAndAMissingValueUnsets) {
  const struct {
    std::vector<std::string_view> args;
    std::string_view expected;
  } rows[] = {
      {{"--dati", "a", "--dati", "b"}, "dati=b pagina=- shot=- misura=- lingua=255"},
      {{"--dati", "a", "--dati"}, "dati=- pagina=- shot=- misura=- lingua=255"},
      {{"--pagina", "log", "--pagina"}, "dati=- pagina=- shot=- misura=- lingua=255"},
      {{"--screenshot", "a.png", "--screenshot"}, "dati=- pagina=- shot=- misura=- lingua=255"},
      {{"--misura", "1400x900", "--misura"}, "dati=- pagina=- shot=- misura=- lingua=255"},
      {{"--misura", "1400x900", "--misura", "1400X900"}, "dati=- pagina=- shot=- misura=- lingua=255"},
      {{"--lingua", "es", "--lingua"}, "dati=- pagina=- shot=- misura=- lingua=255"},
      {{"--lingua", "es", "--lingua", "it"}, "dati=- pagina=- shot=- misura=- lingua=0"},
      {{"--lingua", "klingon"}, "dati=- pagina=- shot=- misura=- lingua=255"},
  };
  for (const auto& r : rows) EXPECT_EQ(describe(parse(r.args)), r.expected) << r.args.size();
}

// Arguments are read from left to right and nothing after the icon's path counts, so the folder
// given before it stays while the sample data and page after it are not set.
TEST(CommandLine, IconOptionStopsTheReading) {
  const CommandLine c = parse({"--dati", "d", "--salva-icona", "icona.ico", "--esempio", "--pagina", "log"});
  EXPECT_EQ(c.icon_file, std::filesystem::path("icona.ico"));
  EXPECT_FALSE(c.sample_data);
  EXPECT_FALSE(c.page);
  EXPECT_EQ(c.data_dir, std::filesystem::path("d"));

  // Without a path there is no icon file, and what was read earlier still holds.
  const CommandLine without_value = parse({"--esempio", "--salva-icona"});
  EXPECT_FALSE(without_value.icon_file);
  EXPECT_TRUE(without_value.sample_data);
  // As the value of another option it is only a text.
  EXPECT_FALSE(parse({"--pagina", "--salva-icona", "x.ico"}).icon_file);
}

// There is no `--name=value` form: `--dati=x` is an unknown argument and sets no folder.
TEST(CommandLine, OptionsAreWholeCaseSensitiveArguments) {
  const CommandLine c = parse({"--Esempio", "--esempio=1", "-esempio", "--dati=x"});
  EXPECT_FALSE(c.sample_data);
  EXPECT_FALSE(c.data_dir);
}

// Sizes that are positive and finite are pulled into range: 500x300 rises to 1000x600, and 20000
// falls to 16384 on both sides. Zero, negative, infinite and NaN sides are refused, not clamped,
// and so is 1e40, which a float cannot hold. Both sides must be whole numbers in the parser's
// sense, with no spaces or trailing text, though a plus sign, decimals and exponents pass: 1e4x7e2
// is 10000 by 700.
TEST(WindowSizeOption, ParsesClampsAndRefuses) {
  const struct {
    std::string_view text;
    std::optional<WindowSize> size;
  } rows[] = {
      {"1400x900", WindowSize{1400, 900}},
      {"1400.5x900.25", WindowSize{1400.5F, 900.25F}},
      {"+1400x900", WindowSize{1400, 900}},
      {"500x300", WindowSize{1000, 600}},
      {"20000x20000", WindowSize{16384, 16384}},
      {"1e4x7e2", WindowSize{10000, 700}},
      {"1400X900", std::nullopt},
      {"1400", std::nullopt},
      {"x900", std::nullopt},
      {"1400x", std::nullopt},
      {"abcx900", std::nullopt},
      {" 1400x900", std::nullopt},
      {"1400 x900", std::nullopt},
      {"1400x900x2", std::nullopt},
      {"0x900", std::nullopt},
      {"-1400x900", std::nullopt},
      {"infx900", std::nullopt},
      {"1400xnan", std::nullopt},
      {"1e40x900", std::nullopt},
  };
  for (const auto& r : rows) EXPECT_EQ(parse_window_size(r.text), r.size) << r.text;
}

// A folder given by the user is taken as it stands, even a relative one, with nothing added. The
// two fallbacks get a `Quiravel` folder of their own, and the temporary one serves only when there
// is no application data folder.
TEST(DataFolder, GivenElseApplicationDataElseTemporary) {
  EXPECT_EQ(settle_data_dir(std::filesystem::path("rel/dir"), std::filesystem::path("/home/u/.local/share"), "/tmp"),
            std::filesystem::path("rel/dir"));
  EXPECT_EQ(settle_data_dir(std::nullopt, std::filesystem::path("/home/u/.local/share"), "/tmp"),
            std::filesystem::path("/home/u/.local/share/Quiravel"));
  EXPECT_EQ(settle_data_dir(std::nullopt, std::nullopt, "/tmp"), std::filesystem::path("/tmp/Quiravel"));
}

}  // namespace
}  // namespace quiravel
