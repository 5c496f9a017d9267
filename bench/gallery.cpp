// The gallery's two costs. Thumbnails per second for real-size card images (1800 x 1200 JPEG,
// made here): the reduced-scale JPEG decode and shrink against stb's full decode and shrink of
// the same files in the same run; the target is at least four times as many. And one headless
// frame of the gallery page: with 20,000 cards it should cost at most twice the empty account's
// frame, since the list is cached and only the tiles in view are drawn.
#include <turbojpeg.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_util.hpp"
#include "gallery/image_decode.hpp"
#include "headless_app.hpp"
#include "large_account.hpp"
#include "platform/memory_password_store.hpp"

namespace {

using namespace quiravel;

// A card-like picture: smooth colour fields, a frame and some grain, so the JPEG carries about
// as much detail as a scanned card.
std::vector<std::uint8_t> card_jpeg(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
      const bool frame = x < 40 || y < 40 || x >= width - 40 || y >= height - 40;
      const int grain = static_cast<int>(rng() % 12);
      p[0] = static_cast<std::uint8_t>(frame ? 200 : (x * 255 / width + grain) % 256);
      p[1] = static_cast<std::uint8_t>(frame ? 40 : (y * 255 / height + grain) % 256);
      p[2] = static_cast<std::uint8_t>(frame ? 40 : ((x + y + static_cast<int>(seed) * 50) / 12 + grain) % 256);
    }
  }
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, rgb.data(), width, 0, height, TJPF_RGB, &out, &size, TJSAMP_420, 88, 0);
  std::vector<std::uint8_t> bytes(out, out + size);
  tjFree(out);
  tjDestroy(tj);
  return bytes;
}

std::shared_ptr<SharedState> make_core(std::shared_ptr<Clocks> clocks) {
  CoreState st;
  st.demo_mode = true;  // nothing is saved
  return std::make_shared<SharedState>(std::move(st),
                                       Services{std::move(clocks), std::make_shared<MemoryPasswordStore>(), {}});
}

// Textures that are only numbered.
class NumberedTextures final : public TextureFactory {
 public:
  std::uint64_t create_texture(const RgbaImage& /*image*/, bool /*linear*/) override { return ++last_; }
  void destroy_texture(std::uint64_t /*id*/) override {}

 private:
  std::uint64_t last_ = 0;
};

// An App on the gallery whose loader is the bench itself: `answer` gives every waiting request
// a 400 x 267 picture (without pixels: the textures are only numbered).
struct GalleryBench {
  explicit GalleryBench(const std::shared_ptr<SharedState>& core) : app(core, std::nullopt, std::string("galleria")) {
    app.thumbnail_loader = [this](std::shared_ptr<ThumbnailLists> l) { lists = std::move(l); };
  }
  void answer() {
    if (!lists) return;
    const std::lock_guard<std::mutex> requests(lists->requests_lock);
    const std::lock_guard<std::mutex> results(lists->results_lock);
    for (ThumbRequest& r : lists->requests) {
      lists->results.push_back(ThumbResult{std::move(r.path), r.size, RgbaImage{400, 267, {}}});
    }
    lists->requests.clear();
  }
  App app;
  std::shared_ptr<ThumbnailLists> lists;
};

double steady_frame_us(bench::HeadlessWindow& window, GalleryBench& g, Clocks& clocks, TextureFactory& textures) {
  for (int i = 0; i < 3; ++i) window.frame(g.app, clocks, &textures);
  return bench::best_seconds(2000, [&] { window.frame(g.app, clocks, &textures); }) * 1e6;
}

// A gallery of `count` cards with image files (none exists: the bench answers for the loader).
std::shared_ptr<SharedState> gallery_core(std::shared_ptr<Clocks> clocks, std::size_t count) {
  auto core = make_core(std::move(clocks));
  Locked st = core->lock();
  AccountData data = bench::large_account(count, std::max<std::size_t>(count * 3, 100));
  for (Card& c : data.cards) c.image = "/home/utente/Documenti/Cartoline eQSL/IK2ABC/" + c.qso.call + ".jpg";
  st->account_data.edit() = std::move(data);
  ++st->data_version;
  return core;
}

}  // namespace

int main() {
  std::printf("thumbnails of 1800 x 1200 JPEG card images at 400 pixels\n");
  std::vector<std::vector<std::uint8_t>> files;
  std::size_t bytes = 0;
  for (unsigned i = 0; i < 8; ++i) {
    files.push_back(card_jpeg(1800, 1200, i));
    bytes += files.back().size();
  }
  std::printf("  %zu files, %zu KiB each on average\n", files.size(), bytes / files.size() / 1024);
  const auto decode_all = [&](bool scaled) {
    for (const auto& f : files) {
      const auto image = scaled ? decode_thumbnail(f, ImageFormat::Jpeg, gallery_thumbnail_size)
                                : decode_thumbnail_full(f, gallery_thumbnail_size);
      if (!image || image->width != 400) std::printf("  decode failed\n");
      bench::keep(image);
    }
  };
  const double scaled = static_cast<double>(files.size()) / bench::best_seconds(5, [&] { decode_all(true); });
  const double full = static_cast<double>(files.size()) / bench::best_seconds(5, [&] { decode_all(false); });
  bench::report("  stb full decode + shrink", full, "/s", "(peer)", true);
  bench::report("  reduced-scale JPEG decode + shrink", scaled, "/s", ">= 4x peer", scaled >= 4 * full);
  bench::report("  ratio", scaled / full, "x", ">= 4", scaled >= 4 * full);
  const double slides = static_cast<double>(files.size()) /
                       bench::best_seconds(5, [&] {
                         for (const auto& f : files) bench::keep(decode_thumbnail(f, ImageFormat::Jpeg, viewer_image_size));
                       });
  bench::report("  large view (1800 pixels), full-size decode", slides, "/s", "(figure)", true);

  std::printf("gallery frame of the UI thread, nothing changed (no renderer)\n");
  auto clocks = std::make_shared<SystemClocks>();
  bench::HeadlessWindow window;
  NumberedTextures textures;
  auto large_core = gallery_core(clocks, 20'000);
  GalleryBench empty(make_core(clocks));
  GalleryBench few(gallery_core(clocks, 20));
  GalleryBench large(large_core);
  const double e = steady_frame_us(window, empty, *clocks, textures);
  bench::report("  empty account", e, "us", "(figure)", true);
  const double loading = steady_frame_us(window, large, *clocks, textures);
  bench::report("  20,000 cards, pictures loading", loading, "us", "<= 2x empty", loading <= 2 * e);
  for (GalleryBench* g : {&few, &large}) {
    window.frame(g->app, *clocks, &textures);
    g->answer();
  }
  const double f = steady_frame_us(window, few, *clocks, textures);
  bench::report("  20 cards, pictures shown", f, "us", "(figure)", true);
  const double l = steady_frame_us(window, large, *clocks, textures);
  bench::report("  20,000 cards, pictures shown", l, "us", "<= 2x empty", l <= 2 * e);
  {
    Locked st = large_core->lock();
    for (Card& c : st->account_data.edit().cards) c.image = "esempio";
    ++st->data_version;
  }
  const double p = steady_frame_us(window, large, *clocks, textures);
  bench::report("  20,000 cards, drawn preview cards (demo)", p, "us", "(figure)", true);
  const double rebuilt = bench::best_seconds(5, [&] {
    {
      Locked st = large_core->lock();
      ++st->data_version;
    }
    window.frame(large.app, *clocks, &textures);
  });
  bench::report("  20,000 cards, frame after a change of the data", rebuilt * 1e3, "ms", "(figure)", true);
  return 0;
}
