#pragma once
// The thumbnail loader: a thread of its own that decodes card images for the UI thread. It
// shares nothing with the rest of the program but two small lists, each under its own lock,
// held only to push, pop or take: never while decoding. It touches neither ImGui nor OpenGL
// nor the shared state; the UI thread turns its pixels into textures.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "widgets/textures.hpp"

namespace quiravel {

// A picture wanted: the image path as the card stores it (UTF-8) and its longest side.
struct ThumbRequest {
  std::string path;
  std::uint32_t size = 0;
};

// The loader's answer; no image when the file cannot be read or decoded.
struct ThumbResult {
  std::string path;
  std::uint32_t size = 0;
  std::optional<RgbaImage> image;
};

struct ThumbnailLists {
  std::mutex requests_lock;
  std::deque<ThumbRequest> requests;  // oldest first; the loader serves the newest
  std::mutex results_lock;
  std::vector<ThumbResult> results;  // oldest first
  std::atomic<bool> closed{false};   // the cache is gone: the loader ends at its next look
};

// One step of the loader: takes the newest request, decodes it and appends the result. False
// when no request was waiting.
bool serve_thumbnail_request(ThumbnailLists& lists);

// The loader thread's body: serves requests newest first, calls `wake` after each result (so
// the window draws a frame that uploads it), sleeps 15 ms whenever none waits, and returns
// once the lists are closed. Nothing escapes it.
void run_thumbnail_loader(const std::shared_ptr<ThumbnailLists>& lists, const std::function<void()>& wake) noexcept;

// How a cache gets its loader: called once with the cache's lists. May throw when no loader
// can be started; the cache then answers every new picture as failed.
using LoaderStart = std::function<void(std::shared_ptr<ThumbnailLists>)>;

// A detached thread running `run_thumbnail_loader` with `wake` (which may be empty).
LoaderStart loader_thread(std::function<void()> wake);

}  // namespace quiravel
