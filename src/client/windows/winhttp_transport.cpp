// The HTTPS transport over WinHTTP, the system's HTTP stack with its TLS: the chain and the host
// name are checked by the system against its trusted roots. Compressed bodies are inflated here
// (zlib), so the size limit counts what the client gets, whatever the transfer encoding.
#include <windows.h>
#include <winhttp.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "client/transport.hpp"
#include "client/windows/test_hooks.hpp"
#include "platform/windows/wide.hpp"

namespace quiravel {

namespace {

struct InternetCloser {
  void operator()(void* h) const noexcept { WinHttpCloseHandle(h); }
};
using Internet = std::unique_ptr<void, InternetCloser>;

// The body as it arrives, inflated when the answer is compressed; stops past the limit.
class BodySink {
 public:
  BodySink(std::string& body, std::size_t limit) : body_(body), limit_(limit) {}
  BodySink(const BodySink&) = delete;
  BodySink& operator=(const BodySink&) = delete;
  ~BodySink() {
    if (inflating_) inflateEnd(&z_);
  }

  // "gzip" and "deflate" (zlib) are inflated, "identity" or none taken as it is; false for any
  // other coding.
  bool start(std::wstring_view coding) {
    if (coding.empty() || coding == L"identity") return true;
    if (coding != L"gzip" && coding != L"deflate" && coding != L"x-gzip") return false;
    if (inflateInit2(&z_, 15 + 32) != Z_OK) return false;  // +32: gzip or zlib header, told apart
    inflating_ = true;
    return true;
  }

  enum class Took : std::uint8_t { Ok, TooLarge, Broken };

  Took take(const char* data, std::size_t len) {
    if (!inflating_) return append(data, len);
    if (ended_) return len == 0 ? Took::Ok : Took::Broken;  // bytes after the compressed stream
    z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z_.avail_in = static_cast<uInt>(len);
    char out[65536];
    while (z_.avail_in > 0 && !ended_) {
      z_.next_out = reinterpret_cast<Bytef*>(out);
      z_.avail_out = sizeof out;
      const int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END) return Took::Broken;
      if (const Took t = append(out, sizeof out - z_.avail_out); t != Took::Ok) return t;
      ended_ = rc == Z_STREAM_END;
    }
    return Took::Ok;
  }

  // Whether the body is whole: a compressed stream must have reached its end.
  bool complete() const noexcept { return !inflating_ || ended_; }

 private:
  Took append(const char* data, std::size_t len) {
    if (len > limit_ - body_.size()) return Took::TooLarge;
    body_.append(data, len);
    return Took::Ok;
  }

  std::string& body_;
  std::size_t limit_;
  z_stream z_{};
  bool inflating_ = false;
  bool ended_ = false;
};

std::wstring header_text(HINTERNET request, DWORD what) {
  DWORD size = 0;
  (void)WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                            WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return {};
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  text.resize(size / sizeof(wchar_t));
  for (auto& c : text) c = static_cast<wchar_t>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
  return text;
}

std::optional<std::uint64_t> content_length(HINTERNET request) {
  const std::wstring text = header_text(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t v = 0;
  for (const wchar_t c : text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(c - L'0');
  }
  return v;
}

DWORD millis(std::chrono::milliseconds d) {
  return static_cast<DWORD>(std::clamp<std::chrono::milliseconds::rep>(d.count(), 1, 0x7FFFFFFF));
}

// A WinHTTP session with the settings' timeouts. The proxy is the one of the user's Windows
// settings, found the way the browser finds it (automatic detection, a PAC script or a fixed
// proxy; Windows 8.1 and later), else the machine's WinHTTP proxy (none by default); a test
// mapping brings its own.
Internet open_session(const TransportSettings& settings, TestHooks* hooks) {
  const auto agent = win::widen(settings.user_agent);
  if (!agent) return nullptr;
  Internet session(hooks != nullptr ? hooks->open_session(agent->c_str())
                                    : WinHttpOpen(agent->c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session && hooks == nullptr) {
    session.reset(WinHttpOpen(agent->c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                              WINHTTP_NO_PROXY_BYPASS, 0));
  }
  if (!session) return nullptr;
  const int connect = static_cast<int>(millis(settings.connect_timeout));
  const int total = static_cast<int>(millis(settings.total_timeout));
  if (!WinHttpSetTimeouts(session.get(), connect, connect, total, total)) return nullptr;
  return session;
}

// Whether a request failed the way a connection that the server has just closed fails: the
// request went out (or half of it) and the end of the connection came back instead of an
// answer.
bool dropped_connection(DWORD error) noexcept {
  return error == ERROR_WINHTTP_CONNECTION_ERROR || error == ERROR_WINHTTP_INVALID_SERVER_RESPONSE;
}

class WinHttpTransport final : public HttpTransport {
 public:
  WinHttpTransport(Internet session, TransportSettings settings, std::unique_ptr<TestHooks> hooks)
      : session_(std::move(session)), settings_(std::move(settings)), hooks_(std::move(hooks)) {}

  HttpOutcome perform(const HttpRequest& request) noexcept override {
    HttpOutcome out;
    try {
      out.failure = exchange(request, out);
    } catch (...) {
      out.failure = HttpOutcome::Failure::Transport;
    }
    return out;
  }

 private:
  using Failure = HttpOutcome::Failure;

  // Where a request goes: host, port and the path with its query.
  struct Target {
    std::wstring host;
    INTERNET_PORT port = 0;
    std::wstring path;
  };

  // What one attempt came to, and whether an answer began to arrive.
  struct Attempt {
    Failure failure = Failure::None;
    bool answered = false;  // a status line and headers were read
    DWORD error = 0;        // the system's error when it failed before that
  };

  Failure exchange(const HttpRequest& request, HttpOutcome& out) {
    const auto deadline = std::chrono::steady_clock::now() + settings_.total_timeout;
    const auto target = target_of(request.url);
    if (!target) return Failure::Transport;
    // The server closes an idle connection after its keep-alive time (Apache: 5 s, as long as
    // the inbox sync waits between its queries). A request sent on such a connection just as
    // it closes gets the end of the connection instead of an answer; the server answered
    // nothing, so the request goes out once more on a new connection (a new session: WinHTTP
    // keeps its idle connections per session).
    const bool kept_connection = open_connection_to_ && open_connection_to_->host == target->host &&
                                 open_connection_to_->port == target->port;
    open_connection_to_.reset();
    Attempt tried = attempt(request, *target, deadline, out);
    if (tried.failure == Failure::Transport && !tried.answered && kept_connection && dropped_connection(tried.error)) {
      Internet fresh = open_session(settings_, hooks_.get());
      if (!fresh) return Failure::Transport;
      session_ = std::move(fresh);
      out = HttpOutcome{};
      tried = attempt(request, *target, deadline, out);
    }
    return tried.failure;
  }

  static std::optional<Target> target_of(const std::string& address) {
    const auto url = win::widen(address);
    if (!url) return std::nullopt;
    URL_COMPONENTS parts{};
    parts.dwStructSize = sizeof parts;
    parts.dwHostNameLength = static_cast<DWORD>(-1);
    parts.dwUrlPathLength = static_cast<DWORD>(-1);
    parts.dwExtraInfoLength = static_cast<DWORD>(-1);
    if (!WinHttpCrackUrl(url->c_str(), static_cast<DWORD>(url->size()), 0, &parts)) return std::nullopt;
    if (parts.nScheme != INTERNET_SCHEME_HTTPS || parts.dwUserNameLength != 0 || parts.dwPasswordLength != 0) {
      return std::nullopt;  // https only
    }
    Target t{std::wstring(parts.lpszHostName, parts.dwHostNameLength), parts.nPort,
             std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength)};
    t.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
    if (t.path.empty()) t.path = L"/";
    return t;
  }

  Attempt attempt(const HttpRequest& request, const Target& target, std::chrono::steady_clock::time_point deadline,
                  HttpOutcome& out) {
    Attempt a;
    a.failure = send_and_read(request, target, deadline, out, a);
    return a;
  }

  Failure send_and_read(const HttpRequest& request, const Target& target,
                        std::chrono::steady_clock::time_point deadline, HttpOutcome& out, Attempt& a) {
    // The system's reason for a failure on the way out, read before any handle is closed.
    const auto sending_failed = [&a] {
      a.error = GetLastError();
      return Failure::Transport;
    };
    const Internet connection(WinHttpConnect(session_.get(), target.host.c_str(), target.port, 0));
    if (!connection) return Failure::Transport;
    const wchar_t* verb = request.method == HttpRequest::Method::Post ? L"POST" : L"GET";
    const Internet req(WinHttpOpenRequest(connection.get(), verb, target.path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                          WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!req) return Failure::Transport;
    // No redirect followed, no cookie kept, no credential of the user offered to anyone.
    DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    DWORD disabled = WINHTTP_DISABLE_COOKIES | WINHTTP_DISABLE_REDIRECTS | WINHTTP_DISABLE_AUTHENTICATION;
    DWORD logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
    if (!WinHttpSetOption(req.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never) ||
        !WinHttpSetOption(req.get(), WINHTTP_OPTION_DISABLE_FEATURE, &disabled, sizeof disabled) ||
        !WinHttpSetOption(req.get(), WINHTTP_OPTION_AUTOLOGON_POLICY, &logon, sizeof logon)) {
      return Failure::Transport;
    }
    if (hooks_ && !hooks_->prepare(req.get())) return Failure::Transport;

    std::wstring headers = L"Accept-Encoding: gzip, deflate\r\n";
    if (request.method == HttpRequest::Method::Post) {
      const auto type = win::widen(request.content_type);
      if (!type) return Failure::Transport;
      headers += L"Content-Type: " + *type + L"\r\n";
    }
    if (request.body.size() > 0xFFFFFFFFu) return Failure::Transport;
    const auto body_size = static_cast<DWORD>(request.body.size());
    // The body follows only once the peer is known: a test CA is checked in between.
    if (!WinHttpSendRequest(req.get(), headers.c_str(), static_cast<DWORD>(headers.size()), WINHTTP_NO_REQUEST_DATA,
                            0, body_size, 0)) {
      return sending_failed();
    }
    if (hooks_ && !hooks_->peer_trusted(req.get())) return Failure::Transport;
    for (DWORD sent = 0; sent < body_size;) {
      DWORD n = 0;
      if (!WinHttpWriteData(req.get(), request.body.data() + sent, body_size - sent, &n) || n == 0) {
        return sending_failed();
      }
      sent += n;
    }
    if (!set_receive_timeout(req.get(), deadline)) return Failure::Transport;
    if (!WinHttpReceiveResponse(req.get(), nullptr)) return sending_failed();
    a.answered = true;
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(req.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      return Failure::Transport;
    }
    out.status = static_cast<long>(status);
    out.body_end = body_end_of(req.get());
    const Failure read = read_body(req.get(), deadline, out.body);
    // A whole answer whose server did not say it closes leaves its connection for the next.
    const bool closes = header_text(req.get(), WINHTTP_QUERY_CONNECTION).find(L"close") != std::wstring::npos;
    if (read == Failure::None && !closes) open_connection_to_ = target;
    return read;
  }

  // How the answer marks the end of its body: a declared length or chunks, else the close.
  static HttpOutcome::BodyEnd body_end_of(HINTERNET req) {
    if (content_length(req)) return HttpOutcome::BodyEnd::Framed;
    const std::wstring coding = header_text(req, WINHTTP_QUERY_TRANSFER_ENCODING);
    return coding.find(L"chunked") != std::wstring::npos ? HttpOutcome::BodyEnd::Framed : HttpOutcome::BodyEnd::Close;
  }

  Failure read_body(HINTERNET req, std::chrono::steady_clock::time_point deadline, std::string& body) {
    BodySink sink(body, settings_.body_limit);
    if (!sink.start(header_text(req, WINHTTP_QUERY_CONTENT_ENCODING))) return Failure::Transport;
    const auto declared = content_length(req);
    // A declared length lets the body grow once instead of doubling its way up (a compressed
    // body grows past it, as it must).
    if (declared) body.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(*declared, settings_.body_limit)));
    std::uint64_t received = 0;
    char buffer[65536];
    for (;;) {
      DWORD n = 0;
      if (!set_receive_timeout(req, deadline) || !WinHttpReadData(req, buffer, sizeof buffer, &n)) {
        return Failure::Transport;
      }
      if (n == 0) break;
      received += n;
      switch (sink.take(buffer, n)) {
        case BodySink::Took::Ok: break;
        case BodySink::Took::TooLarge: return Failure::TooLarge;
        case BodySink::Took::Broken: return Failure::Transport;
      }
    }
    // A body that broke off before its declared end, or a compressed one cut short.
    if ((declared && received != *declared) || !sink.complete()) return Failure::Transport;
    return Failure::None;
  }

  // Each wait for the peer gets what is left of the whole exchange's time.
  static bool set_receive_timeout(HINTERNET req, std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    DWORD ms = millis(left);
    return WinHttpSetOption(req, WINHTTP_OPTION_RECEIVE_TIMEOUT, &ms, sizeof ms) &&
           WinHttpSetOption(req, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &ms, sizeof ms);
  }

  Internet session_;
  TransportSettings settings_;
  std::unique_ptr<TestHooks> hooks_;
  std::optional<Target> open_connection_to_;  // where the last exchange left a connection open
};

}  // namespace

expected<std::unique_ptr<HttpTransport>, std::string> make_system_transport(const TransportSettings& settings) {
  if (!win::widen(settings.user_agent)) return unexpected(std::string("user agent is not valid UTF-8"));
  auto hooks = make_test_hooks(settings);
  if (!hooks) return unexpected(std::move(hooks).error());
  Internet session = open_session(settings, hooks->get());
  if (!session) return unexpected(std::string("WinHTTP could not be set up"));
  return std::unique_ptr<HttpTransport>(
      std::make_unique<WinHttpTransport>(std::move(session), settings, std::move(*hooks)));
}

}  // namespace quiravel
