#pragma once
// Card images turned into small RGBA pictures for the gallery and the large card view. The
// files come from the network: they are read whole into memory under a size cap, their
// dimensions are checked before anything is decoded, and every failure is an empty answer.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

#include "widgets/textures.hpp"

namespace quiravel {

// The format a file's extension names (jpg, jpeg, png, gif, in any case).
enum class ImageFormat : std::uint8_t { Jpeg, Png, Gif, Unknown };
ImageFormat image_format_of(const std::filesystem::path& path);

// What the decoder accepts. A card image is a couple of megapixels; anything far beyond is
// refused before it can take the memory of the whole program.
inline constexpr std::size_t max_image_file_bytes = 32u << 20;
inline constexpr std::uint32_t max_image_side = 16384;
inline constexpr std::uint64_t max_image_pixels = 40'000'000;

// The size of a w x h picture shrunk to fit inside size x size with its aspect kept (sides
// rounded to the nearest pixel, at least 1); never enlarged.
struct PixelSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};
PixelSize fit_inside(std::uint32_t width, std::uint32_t height, std::uint32_t size) noexcept;

// The picture in `bytes`, decoded as `format` and shrunk to fit `size`. JPEG decodes at the
// smallest scale (down to 1/8) that still covers `size`, then shrinks; PNG and GIF (its first
// frame) decode whole, then shrink. None for a damaged, truncated or oversized image. A JPEG
// that other viewers open shows here too: CMYK and YCCK ones are converted to RGB, and a
// decoder warning that leaves the picture whole (stray bytes before a marker) is no failure.
std::optional<RgbaImage> decode_thumbnail(std::span<const std::uint8_t> bytes, ImageFormat format,
                                          std::uint32_t size) noexcept;

// The same for any of the three formats through stb's full decode: the PNG and GIF path, and
// the measure the JPEG path is compared against.
std::optional<RgbaImage> decode_thumbnail_full(std::span<const std::uint8_t> bytes, std::uint32_t size) noexcept;

// Reads the file (at most `max_image_file_bytes`) and decodes it by its extension. Never
// throws: whatever goes wrong gives none.
std::optional<RgbaImage> load_thumbnail(const std::filesystem::path& path, std::uint32_t size) noexcept;

}  // namespace quiravel
