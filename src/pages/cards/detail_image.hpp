#pragma once
// The full-size image of the selected card that the card detail shows. Card images come from
// the network, so the file is read with a size cap, recognised by its content (JPEG, PNG or
// GIF), its dimensions checked before it is decoded, and decoded on a thread of its own, never
// in the frame. Each path is decoded once: the App keeps the texture, or the failure, until
// another path replaces it. One decode runs at a time.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/frame_context.hpp"

namespace quiravel {

// Whether `head` (the first bytes of a file) starts as a JPEG, PNG or GIF file does.
bool is_card_image_content(std::string_view head) noexcept;

struct DetailImageLimits {
  std::size_t max_file_bytes = std::size_t{40} << 20;
  std::uint64_t max_pixels = 40'000'000;  // of the picture as stored, checked before decoding
  std::uint32_t max_side = 1600;          // the texture's longer side
};

// The file's pixels, shrunk to fit `max_side` with the aspect ratio kept; none when the file
// cannot be read, is too large, is no JPEG, PNG or GIF, or does not decode.
std::optional<RgbaImage> load_detail_pixels(const std::filesystem::path& path, const DetailImageLimits& limits = {});

struct DetailImageJob;  // a decode on its thread, shared with the frame

enum class DetailImageState : std::uint8_t { Loading, Loaded, Failed };

struct DetailImage {
  std::string path;            // the image path it was made from
  std::uint64_t texture = 0;   // "cartolina", linear; 0 while loading or when failed
  std::uint32_t width = 0;     // of the texture, in pixels
  std::uint32_t height = 0;
  bool failed = false;
  std::shared_ptr<DetailImageJob> job;  // set while its decode runs

  DetailImageState state() const noexcept {
    return failed ? DetailImageState::Failed : texture != 0 ? DetailImageState::Loaded : DetailImageState::Loading;
  }
};

// Once per frame for the card image at `path`: the kept image when it was made from `path`
// (its finished decode turned into a texture); otherwise a decode of `path` starts, once the
// one running for another path has ended, and the kept image and its texture are replaced.
const DetailImage& detail_image_for(std::optional<DetailImage>& kept, std::string_view path, TextureFactory& textures,
                                    const DetailImageLimits& limits = {});

// Drops the kept image and its texture.
void clear_detail_image(std::optional<DetailImage>& kept, TextureFactory& textures);

// Waits until the running decode of `image` has ended (tests); false on time-out.
bool wait_for_detail_decode(const DetailImage& image, std::chrono::milliseconds timeout);

}  // namespace quiravel
