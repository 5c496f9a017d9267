// Linux stand-ins for the program's faces, from the Debian font packages named in
// scripts/setup: Open Sans for text, DejaVu Sans Condensed for figures, DejaVu Sans to cover
// every other glyph, Droid Sans Fallback for Chinese, Japanese and Korean.
#include "platform/fonts.hpp"

namespace quiravel {

std::vector<std::filesystem::path> font_candidates(FontRole role) {
  const std::filesystem::path open_sans = "/usr/share/fonts/truetype/open-sans";
  const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu";
  switch (role) {
    case FontRole::Regular: return {open_sans / "OpenSans-Regular.ttf"};
    case FontRole::Semibold: return {open_sans / "OpenSans-Semibold.ttf"};
    case FontRole::Figures: return {dejavu / "DejaVuSansCondensed.ttf"};
    case FontRole::Fallback: return {dejavu / "DejaVuSans.ttf"};
    case FontRole::Scripts:
      return {"/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
              "/usr/share/fonts/truetype/freefont/FreeSans.ttf"};
  }
  return {};
}

}  // namespace quiravel
