// The HTTPS transport over libcurl.

#include <curl/curl.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string_view>

#include "client/transport.hpp"
#include "model/text.hpp"
#include "platform/sockets.hpp"

namespace quiravel {

namespace {

struct SlistDeleter {
  void operator()(curl_slist* l) const noexcept { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

struct EasyDeleter {
  void operator()(CURL* h) const noexcept { curl_easy_cleanup(h); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

bool append(Slist& list, const char* line) {
  curl_slist* grown = curl_slist_append(list.get(), line);
  if (grown == nullptr) return false;
  (void)list.release();
  list.reset(grown);
  return true;
}

// Where the body goes. The limit is counted here, after decompression and whatever the
// transfer encoding: libcurl's own size limit sees only a declared length.
struct Sink {
  std::string* body;
  std::size_t limit;
  CURL* handle;
  bool too_large = false;
  bool sized = false;
};

// A declared length lets the body grow once instead of doubling its way up, which would hold
// up to twice the body at the moment of each growth.
void reserve_declared_length(Sink& sink) noexcept {
  sink.sized = true;
  curl_off_t declared = -1;
  if (curl_easy_getinfo(sink.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) != CURLE_OK || declared <= 0) return;
  try {
    sink.body->reserve(std::min(static_cast<std::size_t>(declared), sink.limit));
  } catch (...) {
    // Growing as it comes will do.
  }
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto* sink = static_cast<Sink*>(user);
  if (!sink->sized) reserve_declared_length(*sink);
  const std::size_t len = size * count;
  if (len > sink->limit - sink->body->size()) {
    sink->too_large = true;
    return 0;  // stops the transfer with CURLE_WRITE_ERROR
  }
  try {
    sink->body->append(data, len);
  } catch (...) {
    return 0;
  }
  return len;
}

// libcurl of this generation leaves its sockets open across exec; a connection kept in its
// cache would live on in every child process the program starts.
curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address) noexcept {
  const auto fd = open_socket_not_inherited(address->family, address->socktype, address->protocol);
  return fd < 0 ? CURL_SOCKET_BAD : static_cast<curl_socket_t>(fd);
}

// A header of the last answer received (none when it had no such header).
std::optional<std::string_view> last_header(CURL* h, const char* name) noexcept {
  curl_header* found = nullptr;
  if (curl_easy_header(h, name, 0, CURLH_HEADER, -1, &found) != CURLHE_OK || found == nullptr || found->value == nullptr) {
    return std::nullopt;
  }
  return std::string_view(found->value);
}

// How the last answer marked the end of its body.
HttpOutcome::BodyEnd body_end_of(CURL* h) noexcept {
  if (last_header(h, "Content-Length")) return HttpOutcome::BodyEnd::Framed;
  if (const auto coding = last_header(h, "Transfer-Encoding")) {
    constexpr std::string_view chunked = "chunked";
    for (std::size_t i = 0; i + chunked.size() <= coding->size(); ++i) {
      if (equals_ascii_nocase(coding->substr(i, chunked.size()), chunked)) return HttpOutcome::BodyEnd::Framed;
    }
  }
  return HttpOutcome::BodyEnd::Close;
}

class CurlTransport final : public HttpTransport {
 public:
  CurlTransport(Easy handle, TransportSettings settings, Slist connect_to)
      : handle_(std::move(handle)), settings_(std::move(settings)), connect_to_(std::move(connect_to)) {}

  HttpOutcome perform(const HttpRequest& request) noexcept override {
    HttpOutcome out;
    try {
      Sink sink{&out.body, settings_.body_limit, handle_.get()};
      Slist headers;
      if (!configure(request, sink, headers)) {
        out.failure = HttpOutcome::Failure::Transport;
        return out;
      }
      const CURLcode rc = curl_easy_perform(handle_.get());
      long status = 0;
      if (curl_easy_getinfo(handle_.get(), CURLINFO_RESPONSE_CODE, &status) == CURLE_OK) out.status = status;
      if (out.status != 0) out.body_end = body_end_of(handle_.get());
      if (sink.too_large) {
        out.failure = HttpOutcome::Failure::TooLarge;
      } else if (rc != CURLE_OK) {
        out.failure = HttpOutcome::Failure::Transport;
      }
      // Nothing of the exchange stays behind in the handle: the next request starts clean.
      curl_easy_reset(handle_.get());
    } catch (...) {
      curl_easy_reset(handle_.get());
      out.failure = HttpOutcome::Failure::Transport;
    }
    return out;
  }

 private:
  bool configure(const HttpRequest& request, Sink& sink, Slist& headers) {
    CURL* h = handle_.get();
    curl_easy_reset(h);
    CURLcode rc = CURLE_OK;
    const auto set = [&](CURLoption option, auto value) {
      if (rc == CURLE_OK) rc = curl_easy_setopt(h, option, value);
    };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_PROTOCOLS_STR, "https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    set(CURLOPT_FOLLOWLOCATION, 0L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_USERAGENT, settings_.user_agent.c_str());
    set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count()));
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.total_timeout.count()));
    set(CURLOPT_ACCEPT_ENCODING, "");  // every encoding libcurl can decode
    set(CURLOPT_WRITEFUNCTION, &on_body);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&sink));
    set(CURLOPT_OPENSOCKETFUNCTION, &open_socket);
#ifdef QUIRAVEL_TEST_HOOKS
    if (!settings_.ca_file.empty()) set(CURLOPT_CAINFO, settings_.ca_file.c_str());
    if (connect_to_) {
      set(CURLOPT_CONNECT_TO, connect_to_.get());
      set(CURLOPT_PROXY, "");  // the mapping names the peer; no proxy from the environment
    }
#endif
    if (request.method == HttpRequest::Method::Post) {
      const std::string type = "Content-Type: " + request.content_type;
      // An empty "Expect:" keeps libcurl from waiting for a "100 Continue" on larger bodies.
      if (!append(headers, type.c_str()) || !append(headers, "Expect:")) return false;
      set(CURLOPT_POST, 1L);
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
      set(CURLOPT_POSTFIELDS, request.body.data());
      set(CURLOPT_HTTPHEADER, headers.get());
    } else {
      set(CURLOPT_HTTPGET, 1L);
    }
    return rc == CURLE_OK;
  }

  Easy handle_;
  TransportSettings settings_;
  Slist connect_to_;
};

}  // namespace

expected<std::unique_ptr<HttpTransport>, std::string> make_system_transport(const TransportSettings& settings) {
  static std::once_flag once;
  static CURLcode init = CURLE_OK;
  std::call_once(once, [] { init = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (init != CURLE_OK) return unexpected(std::string(curl_easy_strerror(init)));
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  if (info == nullptr || (info->features & CURL_VERSION_SSL) == 0) {
    return unexpected(std::string("libcurl has no TLS support"));
  }
  Easy handle(curl_easy_init());
  if (!handle) return unexpected(std::string("libcurl could not create a handle"));
  Slist connect_to;
#ifdef QUIRAVEL_TEST_HOOKS
  for (const auto& entry : settings.connect_to) {
    if (!append(connect_to, entry.c_str())) return unexpected(std::string("out of memory"));
  }
#endif
  return std::unique_ptr<HttpTransport>(
      std::make_unique<CurlTransport>(std::move(handle), settings, std::move(connect_to)));
}

}  // namespace quiravel
