#include "logo/png.hpp"

#include <stb_image_write.h>

#include <climits>
#include <new>

namespace quiravel {

expected<std::string, PngFailure> encode_png_rgba(std::span<const std::uint8_t> rgba, unsigned width, unsigned height,
                                                  bool bottom_up) {
  // The encoder counts in int; keep every size and row length well inside it.
  constexpr unsigned max_side = 1U << 14;
  if (width == 0 || height == 0 || width > max_side || height > max_side ||
      rgba.size() / 4 / width < height) {
    return unexpected(PngFailure::BadSize);
  }
  const int stride = static_cast<int>(width * 4);
  const std::uint8_t* first = bottom_up ? rgba.data() + std::size_t{height - 1} * width * 4 : rgba.data();
  struct Sink {
    std::string bytes;
    bool failed = false;
  } sink;
  const auto write = [](void* context, void* data, int size) {
    auto& s = *static_cast<Sink*>(context);
    try {
      s.bytes.append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      s.failed = true;
    }
  };
  // A negative stride walks the rows from the last one in memory up to the first.
  const int ok = stbi_write_png_to_func(write, &sink, static_cast<int>(width), static_cast<int>(height), 4, first,
                                        bottom_up ? -stride : stride);
  if (ok == 0 || sink.failed) return unexpected(PngFailure::Failed);
  return std::move(sink.bytes);
}

}  // namespace quiravel
