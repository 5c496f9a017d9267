#include "gallery/image_decode.hpp"

#include <stb_image.h>
#include <stb_image_resize.h>
#include <turbojpeg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <memory>
#include <string_view>
#include <vector>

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

// What TurboJPEG does not tell about a JPEG stream: whether it runs on to its end marker
// (a download cut short does not), and whether an Adobe marker stands in its header (its CMYK
// values are then stored inverted, as Photoshop writes them).
struct JpegLayout {
  bool complete = false;
  bool adobe = false;
};

JpegLayout jpeg_layout(std::span<const std::uint8_t> b) noexcept {
  JpegLayout layout;
  const std::size_t n = b.size();
  if (n < 2 || b[0] != 0xFF || b[1] != 0xD8) return layout;
  bool scanned = false;
  std::size_t i = 2;
  while (true) {
    // The next marker: bytes that are not 0xFF are skipped (the decoder warns about them and
    // goes on), and so are fill bytes.
    while (i < n && b[i] != 0xFF) ++i;
    while (i < n && b[i] == 0xFF) ++i;
    if (i >= n) return layout;
    const std::uint8_t marker = b[i++];
    if (marker == 0xD9) {
      layout.complete = scanned;
      return layout;
    }
    if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length follows
    if (i + 2 > n) return layout;
    const std::size_t length = std::size_t{b[i]} << 8 | b[i + 1];
    if (length < 2 || i + length > n) return layout;
    constexpr std::uint8_t adobe[] = {'A', 'd', 'o', 'b', 'e'};
    const auto payload = b.subspan(i + 2, length - 2);
    if (marker == 0xEE && payload.size() >= sizeof adobe && std::equal(adobe, adobe + sizeof adobe, payload.begin())) {
      layout.adobe = true;
    }
    i += length;
    if (marker != 0xDA) continue;
    // Entropy-coded data up to the next marker: 0xFF 0x00 is a data byte, and restart markers
    // stay inside the scan.
    scanned = true;
    while (true) {
      while (i < n && b[i] != 0xFF) ++i;
      if (i + 1 >= n) return layout;
      const std::uint8_t next = b[i + 1];
      if (next == 0x00 || next == 0xFF || (next >= 0xD0 && next <= 0xD7)) {
        i += next == 0xFF ? 1 : 2;
        continue;
      }
      break;
    }
  }
}

// The decoder's warnings that still leave the whole picture: bytes between two markers that
// belong to neither (common in files that every other viewer opens), an Adobe colour
// transform or a JFIF revision it does not know. A warning about a corrupt or missing part of
// the data is not one of them: the decoder would fill the gap with grey.
bool leaves_whole_picture(std::string_view warning) noexcept {
  constexpr std::string_view harmless[] = {"extraneous bytes before marker", "Unknown Adobe color transform code",
                                           "unknown JFIF revision number"};
  return std::any_of(std::begin(harmless), std::end(harmless),
                     [&](std::string_view h) { return warning.find(h) != std::string_view::npos; });
}

// A TurboJPEG call's result: 0 is success; a failure that is only a warning counts as success
// when the stream is whole and the warning harmless.
bool decoded(int result, void* tj, const JpegLayout& layout) noexcept {
  if (result == 0) return true;
  if (tjGetErrorCode(tj) != TJERR_WARNING || !layout.complete) return false;
  const char* text = tjGetErrorStr2(tj);
  return text != nullptr && leaves_whole_picture(text);
}

// CMYK pixels (as TurboJPEG gives them, four bytes each) turned into opaque RGBA in place.
// Inverted values (an Adobe file) give red = C * K / 255; plain values the complement.
void cmyk_to_rgba(std::vector<std::uint8_t>& pixels, bool inverted) noexcept {
  for (std::size_t p = 0; p + 4 <= pixels.size(); p += 4) {
    unsigned c = pixels[p], m = pixels[p + 1], y = pixels[p + 2], k = pixels[p + 3];
    if (!inverted) {
      c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    }
    pixels[p] = static_cast<std::uint8_t>((c * k + 127) / 255);
    pixels[p + 1] = static_cast<std::uint8_t>((m * k + 127) / 255);
    pixels[p + 2] = static_cast<std::uint8_t>((y * k + 127) / 255);
    pixels[p + 3] = 255;
  }
}

std::optional<RgbaImage> decode_jpeg(std::span<const std::uint8_t> bytes, std::uint32_t size) {
  if (bytes.size() > ULONG_MAX) return std::nullopt;
  const std::unique_ptr<void, TjClose> tj(tjInitDecompress());
  if (!tj) return std::nullopt;
  const JpegLayout layout = jpeg_layout(bytes);
  int width = 0, height = 0, subsampling = 0, colourspace = 0;
  if (!decoded(tjDecompressHeader3(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), &width, &height,
                                   &subsampling, &colourspace),
               tj.get(), layout) ||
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
  // TurboJPEG gives CMYK (and YCCK, which it turns into CMYK) only as CMYK: converted below.
  const bool cmyk = colourspace == TJCS_CMYK || colourspace == TJCS_YCCK;
  if (!decoded(tjDecompress2(tj.get(), bytes.data(), static_cast<unsigned long>(bytes.size()), image.pixels.data(),
                             static_cast<int>(image.width), 0, static_cast<int>(image.height),
                             cmyk ? TJPF_CMYK : TJPF_RGBA, 0),
               tj.get(), layout)) {
    return std::nullopt;
  }
  if (cmyk) cmyk_to_rgba(image.pixels, layout.adobe);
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
