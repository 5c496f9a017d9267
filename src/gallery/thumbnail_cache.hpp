#pragma once
// The textures of the card pictures and the loader that makes their pixels. The pages ask for
// (path, size) every frame they draw a picture and get Ready, Loading or Failed at once; what
// is neither answered nor asked goes to the loader. Once per frame `upload_thumbnails` turns
// the loader's answers into textures and keeps the cache small: at most 260 textures and at
// most a byte budget of pixels, the least recently used going first, and at most 80 requests
// waiting. A picture that was not asked for in the last frame (its tile scrolled away) is
// forgotten and its request taken back, as is one cut by the request limit: the loader works
// only on what is on screen, and a tile that comes back into view asks again at once.
// Everything here runs on the UI thread; only the two lists are shared.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "gallery/thumbnail_loader.hpp"
#include "widgets/textures.hpp"

namespace quiravel {

// The longest side asked for by the gallery's tiles and by the large card view.
inline constexpr std::uint32_t gallery_thumbnail_size = 400;
inline constexpr std::uint32_t viewer_image_size = 1800;

struct ThumbnailLimits {
  std::size_t textures = 260;        // textures kept after each upload
  std::uint64_t bytes = 256u << 20;  // their pixels (4 bytes each): 260 gallery tiles and a
                                     // dozen slides of the large view fit, a long slideshow
                                     // does not pile up
  std::size_t requests = 80;         // requests left waiting after each upload
  std::uint64_t pending_frames = 600;  // a key first asked this many frames ago is forgotten,
                                       // even while still asked for (its answer was lost)
};

struct ThumbKey {
  std::string path;
  std::uint32_t size = 0;
  friend bool operator==(const ThumbKey&, const ThumbKey&) = default;
};
// A key looked up without copying its path: tiles ask every frame.
struct ThumbKeyView {
  std::string_view path;
  std::uint32_t size = 0;
};
struct ThumbKeyHash {
  using is_transparent = void;
  std::size_t operator()(ThumbKeyView k) const noexcept;
  std::size_t operator()(const ThumbKey& k) const noexcept { return (*this)(ThumbKeyView{k.path, k.size}); }
};
struct ThumbKeyEqual {
  using is_transparent = void;
  static ThumbKeyView view(const ThumbKey& k) noexcept { return {k.path, k.size}; }
  static ThumbKeyView view(ThumbKeyView k) noexcept { return k; }
  template <class A, class B>
  bool operator()(const A& a, const B& b) const noexcept {
    return view(a).size == view(b).size && view(a).path == view(b).path;
  }
};

enum class ThumbStatus : std::uint8_t { Ready, Loading, Failed };

// The answer for one picture: Ready with its texture and size in pixels.
struct ThumbState {
  ThumbStatus status = ThumbStatus::Loading;
  std::uint64_t texture = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// A texture made from a loader answer, or a failure (texture 0), and the frame it was last
// made or asked for.
struct TextureEntry {
  std::uint64_t texture = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t last_use = 0;
  bool failed() const noexcept { return texture == 0; }
  std::uint64_t bytes() const noexcept { return failed() ? 0 : std::uint64_t{width} * height * 4; }
};

// A key asked of the loader and not yet answered: the frame it was first asked in, and the
// last frame it was asked for again (a tile in view asks every frame).
struct PendingThumb {
  std::uint64_t asked = 0;
  std::uint64_t last_asked = 0;
};
using PendingThumbs = std::unordered_map<ThumbKey, PendingThumb, ThumbKeyHash, ThumbKeyEqual>;

class ThumbnailCache {
 public:
  // Starts the loader with the cache's lists. When it cannot be started, new pictures fail at
  // once (the pages show the drawn preview) instead of loading for ever.
  explicit ThumbnailCache(const LoaderStart& start, ThumbnailLimits limits = {});
  // Destroys its textures with the factory that made them and tells the loader to end. Must
  // run on the UI thread while the graphics context exists.
  ~ThumbnailCache();
  ThumbnailCache(ThumbnailCache&& other) noexcept;
  ThumbnailCache& operator=(ThumbnailCache&&) = delete;
  ThumbnailCache(const ThumbnailCache&) = delete;
  ThumbnailCache& operator=(const ThumbnailCache&) = delete;

  ThumbState request(std::string_view path, std::uint32_t size);
  void upload(TextureFactory& factory);

  std::uint64_t frame() const noexcept { return frame_; }
  bool loader_started() const noexcept { return loader_started_; }
  const std::unordered_map<ThumbKey, TextureEntry, ThumbKeyHash, ThumbKeyEqual>& textures() const noexcept { return textures_; }
  const PendingThumbs& pending() const noexcept { return pending_; }
  std::uint64_t texture_bytes() const noexcept { return texture_bytes_; }
  ThumbnailLists& lists() noexcept { return *lists_; }

 private:
  void insert(ThumbKey key, TextureEntry entry);
  void evict();
  void release(const TextureEntry& entry) noexcept;

  std::shared_ptr<ThumbnailLists> lists_;
  std::unordered_map<ThumbKey, TextureEntry, ThumbKeyHash, ThumbKeyEqual> textures_;
  PendingThumbs pending_;
  ThumbnailLimits limits_;
  TextureFactory* factory_ = nullptr;  // the factory that made the textures held
  std::uint64_t frame_ = 0;
  std::uint64_t texture_bytes_ = 0;
  bool loader_started_ = false;
};

// The cache in `slot`, created (and its loader started) on first use.
ThumbnailCache& ensure_thumbnail_cache(std::optional<ThumbnailCache>& slot, const LoaderStart& start);

// This frame's answer for the picture; queues it for the loader when it is neither answered nor
// already asked.
ThumbState request_thumbnail(ThumbnailCache& cache, std::string_view path, std::uint32_t size);

// Once per frame, before the pages: the loader's answers become textures (or failures), the
// least recently used beyond the limits go, stale pending keys are forgotten with their
// requests, and the request list is cut to its newest entries (whose keys are forgotten too).
void upload_thumbnails(ThumbnailCache& cache, TextureFactory& factory);

// Forgets every key not asked for since the upload before `frame` (no tile drew it in the
// last frame), and every key first asked `max_age` frames ago or earlier (wrapping subtraction).
void forget_stale_thumbnail_requests(PendingThumbs& pending, std::uint64_t frame, std::uint64_t max_age = 600);

}  // namespace quiravel
