#pragma once
// Where the window's font files come from. Each role has a fixed list of candidate files, best
// first, so that every machine with the same packages draws the same pixels (no font matching
// service is asked).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quiravel {

enum class FontRole : std::uint8_t {
  Regular,   // ordinary text
  Semibold,  // headings, section titles, badges, primary buttons
  Figures,   // counts, call signs, bands and modes
  Fallback,  // glyphs the three faces above lack
  // Faces of further scripts (Chinese, Japanese, Korean, Thai, ...) behind the fallback: every
  // candidate counts, not only the first, and each is read only when a letter needs it.
  Scripts,
};

// The candidate files of a role, best first.
std::vector<std::filesystem::path> font_candidates(FontRole role);

struct FontFile {
  std::filesystem::path path;
  std::string bytes;  // the whole file
};

// Files larger than this are not fonts we want in the atlas.
inline constexpr std::uintmax_t max_font_file_bytes = 64u * 1024u * 1024u;

// The file at `path` when it can be read whole (and is not empty or oversized).
std::optional<FontFile> read_font_at(const std::filesystem::path& path);

// The first candidate of `role` that can be read whole; none when no candidate can. Never
// fails otherwise: a missing font is not an error.
std::optional<FontFile> read_font_file(FontRole role);

}  // namespace quiravel
