#include "gallery/thumbnail_loader.hpp"

#include <chrono>
#include <thread>

#include "gallery/image_decode.hpp"
#include "model/paths.hpp"

namespace quiravel {

bool serve_thumbnail_request(ThumbnailLists& lists) {
  ThumbRequest request;
  {
    const std::lock_guard<std::mutex> lock(lists.requests_lock);
    if (lists.requests.empty()) return false;
    request = std::move(lists.requests.back());
    lists.requests.pop_back();
  }
  ThumbResult result{std::move(request.path), request.size, std::nullopt};
  try {
    result.image = load_thumbnail(path_from_utf8(result.path), result.size);
  } catch (...) {
    result.image.reset();
  }
  const std::lock_guard<std::mutex> lock(lists.results_lock);
  lists.results.push_back(std::move(result));
  return true;
}

void run_thumbnail_loader(const std::shared_ptr<ThumbnailLists>& lists, const std::function<void()>& wake) noexcept {
  while (!lists->closed.load(std::memory_order_relaxed)) {
    bool served = false;
    try {
      served = serve_thumbnail_request(*lists);
      if (served && wake) wake();
    } catch (...) {
      // Out of memory while queuing a result, or a failing wake: the request is lost (its key
      // is forgotten by the cache after a while and asked again), the loader carries on.
    }
    if (!served) std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
}

LoaderStart loader_thread(std::function<void()> wake) {
  return [wake = std::move(wake)](std::shared_ptr<ThumbnailLists> lists) {
    std::thread([lists = std::move(lists), wake] { run_thumbnail_loader(lists, wake); }).detach();
  };
}

}  // namespace quiravel
