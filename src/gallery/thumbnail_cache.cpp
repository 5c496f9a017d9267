/*
 * Answers picture requests from a table of finished textures and queues unknown ones once for the
 * loader. A key becomes pending in request, then a texture or a remembered failure in upload,
 * which also advances the frame counter that ages both tables. The texture table, its byte total
 * and the factory pointer belong together: an entry that is evicted or replaced has its bytes
 * subtracted and its texture released with the factory that made it. Upload has to run once per
 * frame, ahead of that frame's requests, because ages are measured in uploads.
 */
#include "gallery/thumbnail_cache.hpp"

#include <algorithm>
#include <utility>
#include <vector>

namespace quiravel {

std::size_t ThumbKeyHash::operator()(ThumbKeyView k) const noexcept {
  return std::hash<std::string_view>{}(k.path) ^ (std::size_t{k.size} * 0x9E3779B97F4A7C15ull);
}

ThumbnailCache::ThumbnailCache(const LoaderStart& start, ThumbnailLimits limits)
    : lists_(std::make_shared<ThumbnailLists>()), limits_(limits) {
  try {
    if (start) {
      // The loader receives its own share of the lists, so they outlive this cache if a decode is
      // still running when the cache goes.
      start(lists_);
      loader_started_ = true;
    }
  } catch (...) {
    loader_started_ = false;
  }
}

// The source must end up owning nothing: with no textures and no factory its destructor destroys
// nothing, and with null lists it does not close the ones the loader still serves.
ThumbnailCache::ThumbnailCache(ThumbnailCache&& other) noexcept
    : lists_(std::move(other.lists_)),
      textures_(std::move(other.textures_)),
      pending_(std::move(other.pending_)),
      limits_(other.limits_),
      factory_(std::exchange(other.factory_, nullptr)),
      frame_(other.frame_),
      texture_bytes_(std::exchange(other.texture_bytes_, 0)),
      loader_started_(other.loader_started_) {
  other.textures_.clear();
}

ThumbnailCache::~ThumbnailCache() {
  for (const auto& [key, entry] : textures_) release(entry);
  if (lists_) lists_->closed.store(true, std::memory_order_relaxed);
}

void ThumbnailCache::release(const TextureEntry& entry) noexcept {
  if (!entry.failed() && factory_ != nullptr) factory_->destroy_texture(entry.texture);
}

ThumbState ThumbnailCache::request(std::string_view path, std::uint32_t size) {
  const ThumbKeyView view{path, size};
  if (const auto it = textures_.find(view); it != textures_.end()) {
    // Failures are touched too, so a broken picture still on screen stays remembered instead of
    // being decoded again.
    it->second.last_use = frame_;
    if (it->second.failed()) return {ThumbStatus::Failed};
    return {ThumbStatus::Ready, it->second.texture, it->second.width, it->second.height};
  }
  if (const auto it = pending_.find(view); it != pending_.end()) {
    it->second.last_asked = frame_;
    return {ThumbStatus::Loading};
  }
  if (!loader_started_) return {ThumbStatus::Failed};
  ThumbKey key{std::string(path), size};
  {
    const std::lock_guard<std::mutex> lock(lists_->requests_lock);
    lists_->requests.push_back(ThumbRequest{key.path, size});
  }
  pending_.emplace(std::move(key), PendingThumb{frame_, frame_});
  return {ThumbStatus::Loading};
}

void ThumbnailCache::insert(ThumbKey key, TextureEntry entry) {
  texture_bytes_ += entry.bytes();
  const auto [it, inserted] = textures_.try_emplace(std::move(key), entry);
  // A second answer for one key can arrive when it was forgotten during its decode and then asked
  // again. The newer one wins; its bytes are already added, so only the old ones come off.
  if (!inserted) {
    texture_bytes_ -= it->second.bytes();
    release(it->second);
    it->second = entry;
  }
}

void ThumbnailCache::evict() {
  if (textures_.size() <= limits_.textures && texture_bytes_ <= limits_.bytes) return;
  std::vector<std::pair<std::uint64_t, const ThumbKey*>> order;
  order.reserve(textures_.size());
  for (const auto& [key, entry] : textures_) order.emplace_back(entry.last_use, &key);
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<ThumbKey> doomed;
  std::size_t count = textures_.size();
  std::uint64_t bytes = texture_bytes_;
  for (const auto& [last_use, key] : order) {
    // Beyond the entry limit the oldest go whatever they are. The byte budget spares what the
    // last frame drew or this upload brought, so a picture larger than the budget still shows
    // instead of being asked for again and again.
    const bool too_many = count > limits_.textures;
    // With frame_ at 10, entries used in frame 9 or made in frame 10 are spared and one last used
    // in 8 may go. The order is oldest first, so the first spared entry ends the search.
    const bool too_big = bytes > limits_.bytes && last_use + 1 < frame_;
    if (!too_many && !too_big) break;
    const TextureEntry& entry = textures_.at(*key);
    bytes -= entry.bytes();
    --count;
    doomed.push_back(*key);
  }
  for (const ThumbKey& key : doomed) {
    const auto it = textures_.find(key);
    texture_bytes_ -= it->second.bytes();
    release(it->second);
    textures_.erase(it);
  }
}

void ThumbnailCache::upload(TextureFactory& factory) {
  if (factory_ != nullptr && factory_ != &factory) {
    // Another factory (another window): what the old one made cannot be drawn any more.
    for (const auto& [key, entry] : textures_) release(entry);
    textures_.clear();
    texture_bytes_ = 0;
  }
  factory_ = &factory;
  // Advanced before the answers are stored, so new entries carry the current frame.
  ++frame_;
  std::vector<ThumbResult> results;
  {
    // Only the swap happens under the lock; textures are made after it, so the loader can keep
    // adding results.
    const std::lock_guard<std::mutex> lock(lists_->results_lock);
    results.swap(lists_->results);
  }
  for (ThumbResult& result : results) {
    ThumbKey key{std::move(result.path), result.size};
    pending_.erase(key);
    TextureEntry entry;
    entry.last_use = frame_;
    if (result.image) {
      entry.texture = factory.create_texture(*result.image, true);
      if (entry.texture != 0) {
        entry.width = result.image->width;
        entry.height = result.image->height;
      }
    }
    insert(std::move(key), entry);
  }
  evict();
  // Has to precede the filtering of the queue, which keeps just the requests whose keys are still
  // pending.
  forget_stale_thumbnail_requests(pending_, frame_, limits_.pending_frames);
  const std::lock_guard<std::mutex> lock(lists_->requests_lock);
  auto& requests = lists_->requests;
  // What is forgotten is not decoded: its tile is out of view, or will ask again.
  std::erase_if(requests, [&](const ThumbRequest& r) { return !pending_.contains(ThumbKeyView{r.path, r.size}); });
  if (requests.size() > limits_.requests) {
    // The newest requests are at the back: with 95 waiting and a limit of 80, the first 15 are
    // cut.
    const auto cut = requests.end() - static_cast<std::ptrdiff_t>(limits_.requests);
    for (auto it = requests.begin(); it != cut; ++it) pending_.erase(ThumbKey{std::move(it->path), it->size});
    requests.erase(requests.begin(), cut);
  }
}

ThumbnailCache& ensure_thumbnail_cache(std::optional<ThumbnailCache>& slot, const LoaderStart& start) {
  if (!slot) slot.emplace(start);
  return *slot;
}

ThumbState request_thumbnail(ThumbnailCache& cache, std::string_view path, std::uint32_t size) {
  return cache.request(path, size);
}

void upload_thumbnails(ThumbnailCache& cache, TextureFactory& factory) { cache.upload(factory); }

void forget_stale_thumbnail_requests(PendingThumbs& pending, std::uint64_t frame, std::uint64_t max_age) {
  std::erase_if(pending, [&](const auto& item) {
    // At frame 10 a key last asked in frame 9 stays and one last asked in frame 8 goes.
    return frame - item.second.last_asked >= 2 || frame - item.second.asked >= max_age;
  });
}

}  // namespace quiravel
