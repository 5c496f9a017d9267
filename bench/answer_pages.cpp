// The readers of the service's answer pages on large bodies: time against the body's size (the
// readers must be linear: 8 times the body, about 8 times the time) and peak memory beyond the
// body (about one copy at most). A body near the 300 MB limit must not hold the worker long.
//
//   bench_answer_pages [--large MB] [--memory MB]
//   (default 8 and 256; each memory figure is taken in a fresh process of this program)

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "bench_util.hpp"
#include "client/answers.hpp"

namespace {

using namespace quiravel;

constexpr std::string_view password = "p&s=w+r%d#\xC3\xBC \xC3\xA9";

// `bytes` of line breaks, each followed by an echo of the password (the worst case of the old
// readers: every hit moved the rest of the text).
std::string echo_body(std::size_t bytes, std::string_view head) {
  std::string out;
  out.reserve(bytes + 64);
  out.append(head);
  while (out.size() < bytes) out.append("<br>").append(password);
  return out;
}

// A large error page of ordinary text, the shape of a hostile or broken answer near the limit.
std::string text_body(std::size_t bytes) {
  std::string out;
  out.reserve(bytes + 64);
  out.append("<html><body><p>Error: ");
  while (out.size() < bytes) out.append("the request could not be completed, please try again later. ");
  return out;
}

struct Reader {
  const char* name;
  std::function<void(std::string)> read;
};

const Reader readers[] = {
    {"upload reply", [](std::string b) { bench::keep(read_upload_reply(std::move(b), password)); }},
    {"card page", [](std::string b) { bench::keep(read_card_page(std::move(b), password)); }},
    {"log page", [](std::string b) { bench::keep(read_log_page(std::move(b), password)); }},
};

// In a fresh process: the peak memory beyond the body while one reader reads `mb` MB.
int measure_memory(const char* reader_name, std::size_t mb) {
  for (const Reader& r : readers) {
    if (std::strcmp(r.name, reader_name) != 0) continue;
    std::string body = text_body(mb << 20);
    const double size = static_cast<double>(body.size());
    const long before = bench::peak_rss_bytes();
    r.read(std::move(body));
    const long after = bench::peak_rss_bytes();
    std::printf("%.3f\n", static_cast<double>(after - before) / size);
    return 0;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t large_mb = 8;
  std::size_t memory_mb = 256;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--large") == 0) large_mb = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--memory") == 0) memory_mb = std::strtoul(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "--measure") == 0 && i + 2 < argc) {
      return measure_memory(argv[i + 1], std::strtoul(argv[i + 2], nullptr, 10));
    }
  }

  std::printf("Answer readers, %zu MB of line breaks and password echoes against 1 MB\n", large_mb);
  for (const Reader& r : readers) {
    const std::string_view head = std::strcmp(r.name, "upload reply") == 0 ? "Result: 1 out of 1" : "Error: ";
    const std::string small = echo_body(1u << 20, head);
    const std::string large = echo_body(large_mb << 20, head);
    const double t_small = bench::best_seconds(3, [&] { r.read(small); });
    const double t_large = bench::best_seconds(3, [&] { r.read(large); });
    char what[96];
    std::snprintf(what, sizeof what, "%s: MB/s on %zu MB", r.name, large_mb);
    bench::report(what, static_cast<double>(large_mb) / t_large, "MB/s", "-", true);
    std::snprintf(what, sizeof what, "%s: time %zu MB / time 1 MB", r.name, large_mb);
    const double ratio = t_large / t_small;
    bench::report(what, ratio, "x", "<= 2 x MB", ratio <= 2.0 * static_cast<double>(large_mb));
  }

  std::printf("\nPeak memory beyond the body while reading a %zu MB error page (fresh process each)\n", memory_mb);
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return 1;
  self[n] = '\0';
  for (const Reader& r : readers) {
    const std::string command =
        std::string("'") + self + "' --measure '" + r.name + "' " + std::to_string(memory_mb);
    FILE* child = popen(command.c_str(), "r");
    double copies = -1;
    if (child != nullptr) {
      if (std::fscanf(child, "%lf", &copies) != 1) copies = -1;
      pclose(child);
    }
    char what[96];
    std::snprintf(what, sizeof what, "%s: extra peak, in copies of the body", r.name);
    bench::report(what, copies, "x", "<= 1.1", copies >= 0 && copies <= 1.1);
  }
  return 0;
}
