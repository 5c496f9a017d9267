#include "gallery/image_decode.hpp"

#include <stb_image.h>
#include <stb_image_resize.h>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "model/text.hpp"
#include "platform/files.hpp"

namespace quiravel {
namespace {

bool acceptable(std::uint64_t width, std::uint64_t height) noexcept {
  return width > 0 && height > 0 && width <= max_image_side && height <= max_image_side &&
         width * height <= max_image_pixels;
}

// Shrinks an RGBA picture to fit `size`; the picture itself when it already fits.
std::optional<RgbaImage> shrink(RgbaImage image, std::uint32_t size, bool has_alpha) {
  const PixelSize to = fit_inside(image.width, image.height, size);
  if (to.width == image.width && to.height == image.height) return image;
  RgbaImage out;
  out.width = to.width;
  out.height = to.height;
  out.pixels.resize(std::size_t{to.width} * to.height * 4);
  const int ok = stbir_resize_uint8_generic(
      image.pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 0, out.pixels.data(),
      static_cast<int>(to.width), static_cast<int>(to.height), 0, 4, has_alpha ? 3 : STBIR_ALPHA_CHANNEL_NONE, 0,
      STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr);
  if (!ok) return std::nullopt;
  return out;
}

struct TjClose {
  void operator()(void* handle) const noexcept { tjDestroy(handle); }
};

std::optional<RgbaImage> decode_jpeg(std::span<const std::uint8_t> bytes, std::uint32_t size) {
  if (bytes.size() > ULONG_MAX) return std::nullopt;
  const std::unique_ptr<void, TjClose> tj(tjInitDecompress());
  if (!tj) return std::nullopt;
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (tjDecompressHeader3(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                          &subsampling, &colourspace) != 0 ||
      !acceptable(static_cast<std::uint64_t>(std::max(width, 0)), static_cast<std::uint64_t>(std::max(height, 0)))) {
    return std::nullopt;
  }
  // The smallest scale whose longer side still covers the size asked for: the decoder then
  // skips most of the work of a full-size decode.
  int count = 0;
  const tjscalingfactor* factors = tjGetScalingFactors(&count);
  tjscalingfactor best{1, 1};
  const int longest = std::max(width, height);
  const int wanted = static_cast<int>(std::min<std::uint32_t>(size, static_cast<std::uint32_t>(longest)));
  for (int i = 0; factors != nullptr && i < count; ++i) {
    const tjscalingfactor f = factors[i];
    if (f.num > f.denom || TJSCALED(longest, f) < wanted) continue;
    if (f.num * best.denom < best.num * f.denom) best = f;
  }
  RgbaImage image;
  image.width = static_cast<std::uint32_t>(TJSCALED(width, best));
  image.height = static_cast<std::uint32_t>(TJSCALED(height, best));
  image.pixels.resize(std::size_t{image.width} * image.height * 4);
  // A warning (a truncated or corrupt stream that the decoder would patch with grey) fails too.
  if (tjDecompress2(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), image.pixels.data(),
                    static_cast<int>(image.width), 0, static_cast<int>(image.height), TJPF_RGBA,
                    TJFLAG_STOPONWARNING) != 0) {
    return std::nullopt;
  }
  return shrink(std::move(image), size, false);
}

struct StbFree {
  void operator()(stbi_uc* p) const noexcept { stbi_image_free(p); }
};

std::optional<RgbaImage> decode_with_stb(std::span<const std::uint8_t> bytes, std::uint32_t size) {
  if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(bytes.data(), length, &width, &height, &channels) ||
      !acceptable(static_cast<std::uint64_t>(std::max(width, 0)), static_cast<std::uint64_t>(std::max(height, 0)))) {
    return std::nullopt;
  }
  int w = 0, h = 0;
  const std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 4));
  if (!pixels || w != width || h != height) return std::nullopt;
  RgbaImage image;
  image.width = static_cast<std::uint32_t>(w);
  image.height = static_cast<std::uint32_t>(h);
  image.pixels.assign(pixels.get(), pixels.get() + std::size_t{image.width} * image.height * 4);
  return shrink(std::move(image), size, channels == 2 || channels == 4);
}

}  // namespace

ImageFormat image_format_of(const std::filesystem::path& path) {
  const std::u8string e = path.extension().u8string();
  const std::string ext = to_ascii_upper(std::string(e.begin(), e.end()));
  if (ext == ".JPG" || ext == ".JPEG") return ImageFormat::Jpeg;
  if (ext == ".PNG") return ImageFormat::Png;
  if (ext == ".GIF") return ImageFormat::Gif;
  return ImageFormat::Unknown;
}

PixelSize fit_inside(std::uint32_t width, std::uint32_t height, std::uint32_t size) noexcept {
  if (width <= size && height <= size) return {width, height};
  const double scale = std::min(static_cast<double>(size) / width, static_cast<double>(size) / height);
  const auto side = [scale](std::uint32_t v) {
    return static_cast<std::uint32_t>(std::max(1.0, std::round(static_cast<double>(v) * scale)));
  };
  return {side(width), side(height)};
}

std::optional<RgbaImage> decode_thumbnail(std::span<const std::uint8_t> bytes, ImageFormat format,
                                          std::uint32_t size) noexcept {
  try {
    if (size == 0) return std::nullopt;
    switch (format) {
      case ImageFormat::Jpeg: return decode_jpeg(bytes, size);
      case ImageFormat::Png:
      case ImageFormat::Gif: return decode_with_stb(bytes, size);
      case ImageFormat::Unknown: break;
    }
  } catch (...) {
  }
  return std::nullopt;
}

std::optional<RgbaImage> decode_thumbnail_full(std::span<const std::uint8_t> bytes, std::uint32_t size) noexcept {
  try {
    if (size == 0) return std::nullopt;
    return decode_with_stb(bytes, size);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<RgbaImage> load_thumbnail(const std::filesystem::path& path, std::uint32_t size) noexcept {
  try {
    const ImageFormat format = image_format_of(path);
    if (format == ImageFormat::Unknown) return std::nullopt;
    const auto bytes = read_whole_file_capped(path, max_image_file_bytes);
    if (!bytes) return std::nullopt;
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    return decode_thumbnail({data, bytes->size()}, format, size);
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace quiravel
