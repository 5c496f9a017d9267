// The texture cache and its loader: one request per key, answers turned into textures once per
// frame, the entry, byte and request limits, forgotten requests, and failures answered so that
// the pages draw the preview card.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "gallery/thumbnail_cache.hpp"
#include "images.hpp"
#include "test_files/temp_dir.hpp"

namespace quiravel {
namespace {

using testing::FakeTextures;

// A cache whose loader is run by the test, one request at a time.
struct ManualLoader {
  // The same lists the cache works on. Sharing them lets a test look at requests and results, and
  // still read `closed` once the cache is gone.
  std::shared_ptr<ThumbnailLists> lists;
  // The returned function stores the lists through `this`, so the ManualLoader must be alive when
  // the cache calls it. No thread starts: requests wait until the test serves them.
  LoaderStart start() {
    return [this](std::shared_ptr<ThumbnailLists> l) { lists = std::move(l); };
  }
};

// Puts an answer in the result list as the loader would.
void answer(ThumbnailCache& cache, const std::string& path, std::uint32_t size, std::uint32_t w, std::uint32_t h) {
  // `size` is the box that was asked for and belongs to the key, while `w` and `h` are the
  // picture's real measures. The pixels are all zero, as only their amount matters here.
  RgbaImage image{w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4)};
  const std::lock_guard<std::mutex> lock(cache.lists().results_lock);
  cache.lists().results.push_back(ThumbResult{path, size, std::move(image)});
}

// Counts the requests not yet taken by the loader. That differs from pending(), which also holds
// keys whose request was taken but whose answer has not been uploaded.
std::size_t waiting(ThumbnailCache& cache) {
  const std::lock_guard<std::mutex> lock(cache.lists().requests_lock);
  return cache.lists().requests.size();
}

TEST(ThumbnailCache, AKeyIsAskedOnceAndIsReadyAfterTheNextUpload) {
  testing::TempDir dir;
  const std::string good = dir.write("a.jpg", testing::jpeg_bytes(1200, 800)).string();
  const std::string bad = dir.write("b.jpg", "non è un jpeg").string();
  ManualLoader loader;
  FakeTextures gl;
  ThumbnailCache cache(loader.start());

  // Each pass stands for one frame: the page asks for its pictures, then the upload closes the
  // frame. Six asks must leave two requests.
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_EQ(request_thumbnail(cache, good, 400).status, ThumbStatus::Loading);
    EXPECT_EQ(request_thumbnail(cache, bad, 400).status, ThumbStatus::Loading);
    upload_thumbnails(cache, gl);
  }
  EXPECT_EQ(waiting(cache), 2u);
  // Serving returns false once the list is empty. The answers then lie in the results, and the
  // keys turn Ready or Failed only at the following upload.
  while (serve_thumbnail_request(*loader.lists)) {
  }
  upload_thumbnails(cache, gl);

  const ThumbState ready = request_thumbnail(cache, good, 400);
  EXPECT_EQ(ready.status, ThumbStatus::Ready);
  EXPECT_EQ(ready.width, 400u);
  EXPECT_EQ(ready.height, 267u);
  EXPECT_EQ(gl.live.at(ready.texture), 400u * 10000 + 267);
  // A failure is remembered: this ask gets Failed and puts no new request in the list, as the
  // count of 0 below shows.
  EXPECT_EQ(request_thumbnail(cache, bad, 400).status, ThumbStatus::Failed);
  EXPECT_TRUE(cache.pending().empty());
  EXPECT_EQ(waiting(cache), 0u);
}

TEST(ThumbnailCache, OneFileAtTwoSizesIsTwoJobsAndTwoTextures) {
  ManualLoader loader;
  FakeTextures gl;
  ThumbnailCache cache(loader.start());
  // The size is part of the key, so the grid's small picture and the viewer's large one never
  // stand in for each other.
  request_thumbnail(cache, "c.png", gallery_thumbnail_size);
  request_thumbnail(cache, "c.png", viewer_image_size);
  EXPECT_EQ(waiting(cache), 2u);
  answer(cache, "c.png", gallery_thumbnail_size, 400, 250);
  answer(cache, "c.png", viewer_image_size, 1800, 1125);
  upload_thumbnails(cache, gl);
  EXPECT_EQ(request_thumbnail(cache, "c.png", gallery_thumbnail_size).width, 400u);
  EXPECT_EQ(request_thumbnail(cache, "c.png", viewer_image_size).width, 1800u);
  EXPECT_EQ(gl.live.size(), 2u);
}

TEST(ThumbnailCache, TheLeastRecentlyUsedGoBeyond260Textures) {
  ManualLoader loader;
  FakeTextures gl;
  ThumbnailCache cache(loader.start());
  // One upload per picture places each on a frame of its own, which gives the textures a clear
  // order of age. At 260 the cache is exactly full and nothing has been dropped.
  for (int i = 0; i < 260; ++i) {
    answer(cache, std::to_string(i), 400, 4, 4);
    upload_thumbnails(cache, gl);
  }
  request_thumbnail(cache, "0", 400);  // the oldest is used again: "1" is now the least recent
  answer(cache, "260", 400, 4, 4);
  upload_thumbnails(cache, gl);
  EXPECT_EQ(cache.textures().size(), 260u);
  EXPECT_EQ(gl.live.size(), 260u);
  EXPECT_FALSE(cache.textures().contains(ThumbKey{"1", 400}));
  EXPECT_TRUE(cache.textures().contains(ThumbKey{"0", 400}));
}

TEST(ThumbnailCache, LargePicturesAreEvictedByBytesButNotWhileOnScreen) {
  ManualLoader loader;
  FakeTextures gl;
  ThumbnailLimits limits;
  // Each slide takes 100 * 100 * 4 = 40000 bytes, so the budget is 120000 and the fourth slide
  // already pushes one out.
  limits.bytes = 3 * 100 * 100 * 4;  // three slides
  ThumbnailCache cache(loader.start(), limits);
  for (int slide = 0; slide < 6; ++slide) {
    answer(cache, std::to_string(slide), 1800, 100, 100);
    upload_thumbnails(cache, gl);
    EXPECT_EQ(request_thumbnail(cache, std::to_string(slide), 1800).status, ThumbStatus::Ready);
    EXPECT_LE(cache.texture_bytes(), limits.bytes);
  }
  EXPECT_EQ(gl.live.size(), 3u);
  EXPECT_TRUE(cache.textures().contains(ThumbKey{"5", 1800}));

  // One picture larger than the whole budget still shows, frame after frame.
  answer(cache, "enorme", 1800, 200, 200);
  // At 200 * 200 * 4 = 160000 bytes this picture alone exceeds the 120000 budget. Asking for it
  // after each upload marks it as on screen, so the next upload must spare it, or the view would
  // flicker between picture and loading.
  for (int frame = 0; frame < 3; ++frame) {
    upload_thumbnails(cache, gl);
    EXPECT_EQ(request_thumbnail(cache, "enorme", 1800).status, ThumbStatus::Ready);
  }
}

TEST(ThumbnailCache, TheRequestListKeepsTheNewest80AndTheLoaderServesTheNewestFirst) {
  ManualLoader loader;
  FakeTextures gl;
  ThumbnailCache cache(loader.start());
  // All 100 asks fall in one frame, so the limit of 80 is what drops requests here, not the rule
  // for keys no longer asked. The oldest twenty go, 0 to 19.
  for (int i = 0; i < 100; ++i) request_thumbnail(cache, "manca-" + std::to_string(i) + ".jpg", 400);
  upload_thumbnails(cache, gl);
  ASSERT_EQ(waiting(cache), 80u);
  EXPECT_EQ(loader.lists->requests.front().path, "manca-20.jpg");
  ASSERT_TRUE(serve_thumbnail_request(*loader.lists));
  EXPECT_EQ(loader.lists->results.back().path, "manca-99.jpg");
  // A file that can't be read is still answered, with an empty image. Without an answer its key
  // would stay Loading.
  EXPECT_FALSE(loader.lists->results.back().image);
  // The cut keys are forgotten: a tile still in view asks again at once, as the newest.
  EXPECT_EQ(cache.pending().size(), 80u);
  EXPECT_EQ(request_thumbnail(cache, "manca-0.jpg", 400).status, ThumbStatus::Loading);
  // Serving one request left 79, and the new one makes 80 again, so nothing else is cut.
  EXPECT_EQ(waiting(cache), 80u);
  EXPECT_EQ(loader.lists->requests.back().path, "manca-0.jpg");
}

TEST(ThumbnailCache, AKeyNotAskedInTheLastFrameIsForgottenWithItsRequest) {
  ManualLoader loader;
  FakeTextures gl;
  ThumbnailCache cache(loader.start());
  request_thumbnail(cache, "via.jpg", 400);  // a tile that scrolls away
  request_thumbnail(cache, "resta.jpg", 400);
  upload_thumbnails(cache, gl);
  EXPECT_EQ(cache.pending().size(), 2u);  // both asked in the frame before this upload
  // Only this key is asked in the second frame. The next upload therefore forgets the other one
  // and takes its request out of the list.
  request_thumbnail(cache, "resta.jpg", 400);
  upload_thumbnails(cache, gl);
  EXPECT_FALSE(cache.pending().contains(ThumbKey{"via.jpg", 400}));
  EXPECT_TRUE(cache.pending().contains(ThumbKey{"resta.jpg", 400}));
  ASSERT_EQ(waiting(cache), 1u);  // the loader is not kept busy with it
  EXPECT_EQ(loader.lists->requests.front().path, "resta.jpg");
  // Back in view: asked again at once.
  EXPECT_EQ(request_thumbnail(cache, "via.jpg", 400).status, ThumbStatus::Loading);
  // One request is the kept one, the other is new: forgetting the key is what allows it to be
  // asked again.
  EXPECT_EQ(waiting(cache), 2u);
}

TEST(ThumbnailCache, AKeyWhoseAnswerWasLostIsForgottenAfter600FramesAndAskedAgain) {
  ManualLoader loader;
  FakeTextures gl;
  ThumbnailCache cache(loader.start());
  upload_thumbnails(cache, gl);  // frame 1
  request_thumbnail(cache, "lenta.jpg", 400);
  const std::uint64_t asked = cache.frame();
  // No lock is taken because no loader thread exists in this test.
  loader.lists->requests.clear();  // taken by the loader, which then lost its answer
  while (cache.frame() < asked + 599) {
    // Asking in every frame keeps the key clear of the rule that forgets unasked keys, so only the
    // 600-frame limit can end it.
    request_thumbnail(cache, "lenta.jpg", 400);  // its tile stays in view
    upload_thumbnails(cache, gl);
  }
  EXPECT_TRUE(cache.pending().contains(ThumbKey{"lenta.jpg", 400}));
  // While the key is pending, repeated asks add no request, even though its first request is gone
  // from the list.
  EXPECT_EQ(waiting(cache), 0u);
  request_thumbnail(cache, "lenta.jpg", 400);
  // This upload brings the age to 600 frames: 599 was still kept, 600 is forgotten. The ask that
  // follows starts afresh.
  upload_thumbnails(cache, gl);
  EXPECT_TRUE(cache.pending().empty());
  EXPECT_EQ(request_thumbnail(cache, "lenta.jpg", 400).status, ThumbStatus::Loading);
  EXPECT_EQ(waiting(cache), 1u);
}

TEST(ThumbnailCache, WithoutALoaderEveryNewPictureFailsAtOnce) {
  FakeTextures gl;
  // std::thread throws this same error when the system can't create another thread. The cache must
  // still be constructed, and it reports the failure through loader_started().
  ThumbnailCache cache([](std::shared_ptr<ThumbnailLists>) { throw std::system_error(EAGAIN, std::generic_category()); });
  EXPECT_FALSE(cache.loader_started());
  EXPECT_EQ(request_thumbnail(cache, "a.jpg", 400).status, ThumbStatus::Failed);
  // No request is queued, since nobody would ever serve it.
  EXPECT_EQ(waiting(cache), 0u);
}

TEST(ThumbnailCache, ItsTexturesGoWithItThroughTheFactoryThatMadeThem) {
  ManualLoader loader;
  FakeTextures gl;
  {
    std::optional<ThumbnailCache> slot;
    ensure_thumbnail_cache(slot, loader.start());
    answer(*slot, "a.jpg", 400, 8, 8);
    answer(*slot, "b.jpg", 400, 8, 8);
    upload_thumbnails(*slot, gl);
    ASSERT_EQ(gl.live.size(), 2u);
    // After the move both the old and the new optional are destroyed at the end of this block. The
    // textures must go back to the factory used at upload, because a destructor can't be handed
    // one.
    std::optional<ThumbnailCache> moved(std::move(slot));
  }
  EXPECT_TRUE(gl.live.empty());
  // Readable here because the loader shares the lists. The flag is how a loader learns that its
  // cache has gone.
  EXPECT_TRUE(loader.lists->closed);
}

TEST(ThumbnailLoader, ARealThreadDecodesAndWakesTheWindowAfterEachPicture) {
  testing::TempDir dir;
  const std::string path = dir.write("carta.png", testing::png_bytes(30, 20)).string();
  // Declared outside the block so that it outlives the cache whose loader thread calls back into
  // it.
  std::atomic<int> wakes{0};
  FakeTextures gl;
  {
    ThumbnailCache cache(loader_thread([&wakes] { ++wakes; }));
    EXPECT_EQ(request_thumbnail(cache, path, 400).status, ThumbStatus::Loading);
    // One deadline covers both waiting loops, so a loader that never answers makes the test fail
    // instead of hang.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Each pass plays one frame: the ask keeps the key from being forgotten, and the upload
    // collects the answer once the thread has delivered it.
    while (request_thumbnail(cache, path, 400).status == ThumbStatus::Loading &&
           std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      upload_thumbnails(cache, gl);
    }
    EXPECT_EQ(request_thumbnail(cache, path, 400).width, 30u);
    while (wakes.load() == 0 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));  // the wake follows the result
    }
    // One picture gives one wake: more would cause needless redraws, none would leave the picture
    // unseen until the window happened to draw again.
    EXPECT_EQ(wakes.load(), 1);
  }
  EXPECT_TRUE(gl.live.empty());
}

}  // namespace
}  // namespace quiravel
