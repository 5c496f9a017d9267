/*
 * Turns a card image file into a texture without holding up the frame. The frame asks for a path
 * each time it draws; a new path starts a detached thread that reads, checks, decodes and shrinks
 * the file, then leaves the pixels in a job shared with the frame. A later call finds the job done
 * and creates the texture, so the texture factory is used only by the calling thread. The job's
 * mutex guards the only data the two threads share.
 */
#include "pages/cards/detail_image.hpp"

#include <stb_image.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "model/paths.hpp"
#include "platform/files.hpp"

namespace quiravel {

// `mutex` guards `done` and `pixels`. A job that is done without pixels has failed.
struct DetailImageJob {
  std::mutex mutex;
  std::condition_variable finished;
  bool done = false;
  std::optional<RgbaImage> pixels;
};

namespace {

// Pixels from stb_image must go back through its own free function, on every way out of the
// decode.
struct StbFree {
  void operator()(unsigned char* p) const noexcept { stbi_image_free(p); }
};

std::optional<RgbaImage> decode_capped(std::string_view bytes, const DetailImageLimits& limits) {
  // stb_image takes the length as an int, so a larger buffer could not be described to it.
  if (!is_card_image_content(bytes) || bytes.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int w = 0;
  int h = 0;
  int channels = 0;
  // Reads only the header, so the size is known before memory for the pixels is allocated.
  if (stbi_info_from_memory(data, length, &w, &h, &channels) == 0 || w <= 0 || h <= 0) return std::nullopt;
  // Multiplied in 64 bits because two int sides can overflow an int. With the default limit 8000 x
  // 5000 is just accepted and 8001 x 5000 is not.
  if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > limits.max_pixels) return std::nullopt;
  // The final 4 asks for RGBA whatever the file holds; `channels` receives the file's own count
  // and is not used.
  const std::unique_ptr<unsigned char, StbFree> decoded(stbi_load_from_memory(data, length, &w, &h, &channels, 4));
  if (!decoded) return std::nullopt;

  RgbaImage image;
  const int longer = std::max(w, h);
  const auto max_side = static_cast<int>(limits.max_side);
  if (longer <= max_side) {
    image.width = static_cast<std::uint32_t>(w);
    image.height = static_cast<std::uint32_t>(h);
    image.pixels.assign(decoded.get(), decoded.get() + std::size_t{image.width} * image.height * 4);
    return image;
  }
  const double scale = static_cast<double>(max_side) / longer;
  // The longer side is set to the limit exactly and the other is rounded: 4000 x 3000 with a limit
  // of 1600 gives 1600 x 1200. The minimum of 1 matters for thin strips, as 5000 x 1 would
  // otherwise round to a height of 0.
  const int nw = std::max(1, w >= h ? max_side : static_cast<int>(w * scale + 0.5));
  const int nh = std::max(1, h > w ? max_side : static_cast<int>(h * scale + 0.5));
  image.width = static_cast<std::uint32_t>(nw);
  image.height = static_cast<std::uint32_t>(nh);
  image.pixels.resize(std::size_t{image.width} * image.height * 4);
  // A stride of 0 means tightly packed rows, which is how both buffers are laid out.
  if (stbir_resize_uint8(decoded.get(), w, h, 0, image.pixels.data(), nw, nh, 0, 4) == 0) return std::nullopt;
  return image;
}

std::shared_ptr<DetailImageJob> start_decode(std::string path, const DetailImageLimits& limits) {
  auto job = std::make_shared<DetailImageJob>();
  // The thread owns its share of the job: a frame that drops the image does not wait for it.
  std::thread([job, path = std::move(path), limits] {
    std::optional<RgbaImage> pixels;
    // An exception that left the thread function would end the program.
    try {
      pixels = load_detail_pixels(path_from_utf8(path), limits);
    } catch (const std::exception&) {
      pixels.reset();  // out of memory: the image counts as failed
    }
    // Locked only to publish the result, so a frame that polls the job never waits for the decode
    // itself.
    const std::lock_guard lock(job->mutex);
    job->pixels = std::move(pixels);
    job->done = true;
    job->finished.notify_all();
  }).detach();
  return job;
}

// The decode's pixels when it has ended; `ended` tells whether it has.
std::optional<RgbaImage> take_if_done(DetailImageJob& job, bool& ended) {
  const std::lock_guard lock(job.mutex);
  ended = job.done;
  // The pixels are moved out, so they can be taken once; the caller drops the job afterwards.
  return ended ? std::move(job.pixels) : std::nullopt;
}

}  // namespace

bool is_card_image_content(std::string_view head) noexcept {
  return head.starts_with("\xFF\xD8\xFF") || head.starts_with("\x89PNG\r\n\x1A\n") || head.starts_with("GIF87a") ||
         head.starts_with("GIF89a");
}

std::optional<RgbaImage> load_detail_pixels(const std::filesystem::path& path, const DetailImageLimits& limits) {
  const auto bytes = read_whole_file_capped(path, limits.max_file_bytes);
  if (!bytes) return std::nullopt;
  return decode_capped(*bytes, limits);
}

const DetailImage& detail_image_for(std::optional<DetailImage>& kept, std::string_view path, TextureFactory& textures,
                                    const DetailImageLimits& limits) {
  // A finished decode is collected first, whatever path is asked for now, since a job still set
  // blocks the start of the next one.
  if (kept && kept->job) {
    bool ended = false;
    std::optional<RgbaImage> pixels = take_if_done(*kept->job, ended);
    if (ended) {
      kept->job.reset();
      if (pixels && kept->path == path) {
        kept->texture = textures.create_texture(*pixels, true);
        kept->width = pixels->width;
        kept->height = pixels->height;
      }
      // A texture of 0 counts as failure, whether decoding or texture creation failed. For an
      // outdated path this does not matter, as the entry is replaced below.
      kept->failed = kept->texture == 0;
    }
  }
  if (kept && (kept->path == path || kept->job)) {
    if (kept->path == path) return *kept;
    // A default image has neither texture nor failure, so its state reads as loading.
    static const DetailImage waiting;  // another path's decode still runs
    return waiting;
  }
  clear_detail_image(kept, textures);
  kept.emplace();
  kept->path = std::string(path);
  kept->job = start_decode(kept->path, limits);
  return *kept;
}

// A decode still running is not stopped: only the frame's share of the job is released, and the
// thread finishes with its own.
void clear_detail_image(std::optional<DetailImage>& kept, TextureFactory& textures) {
  if (kept && kept->texture != 0) textures.destroy_texture(kept->texture);
  kept.reset();
}

// Leaves `image` unchanged: the texture appears only with the next detail_image_for call. A decode
// that ended before the wait is noticed at once, because the condition is tested first.
bool wait_for_detail_decode(const DetailImage& image, std::chrono::milliseconds timeout) {
  if (!image.job) return true;
  std::unique_lock lock(image.job->mutex);
  return image.job->finished.wait_for(lock, timeout, [&] { return image.job->done; });
}

}  // namespace quiravel
