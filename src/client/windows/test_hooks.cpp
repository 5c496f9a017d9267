// The test hooks of the WinHTTP transport; see test_hooks.hpp. Compiled in only with
// QUIRAVEL_TEST_HOOKS: a release build makes no proxy and trusts no file.
#include "client/windows/test_hooks.hpp"

#ifdef QUIRAVEL_TEST_HOOKS
#include <winsock2.h>
#include <ws2tcpip.h>
#include <wincrypt.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "model/text.hpp"
#include "platform/files.hpp"
#endif

namespace quiravel {

#ifndef QUIRAVEL_TEST_HOOKS

// With the hooks compiled in, the factory below turns the settings into an optional CA certificate
// and an optional loopback proxy, and hands both to one object that answers the transport's calls.
// The proxy runs an accepting thread plus one thread per tunnel, which share the list of open
// sockets under a mutex. A request passes from the session's proxy setting to a tunnel, which
// picks the mapped destination and then copies the TLS bytes unread. The certificate acts in two
// steps around sending: loosening the system's check before, and checking the issuer after.
// Without the hooks the factory yields a null pointer, which is success and not an error.
expected<std::unique_ptr<TestHooks>, std::string> make_test_hooks(const TransportSettings&) {
  return std::unique_ptr<TestHooks>();
}

#else

namespace {

struct CertFree {
  void operator()(const CERT_CONTEXT* c) const noexcept { CertFreeCertificateContext(c); }
};
using Cert = std::unique_ptr<const CERT_CONTEXT, CertFree>;

// The first certificate of a PEM file.
expected<Cert, std::string> read_ca_file(const std::string& file) {
  // Going through char8_t makes the path read the bytes as UTF-8; a plain char string would be
  // taken in the system's narrow code page.
  const std::u8string name(file.begin(), file.end());
  const auto pem = read_whole_file(std::filesystem::path(name));
  if (!pem) return unexpected("cannot read the CA file " + file);
  DWORD size = 0;
  // The first call has no output buffer and only yields the decoded size; the second fills the
  // buffer and sets size to the bytes written.
  if (!CryptStringToBinaryA(pem->c_str(), 0, CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr)) {
    return unexpected("no certificate in " + file);
  }
  std::vector<BYTE> der(size);
  if (!CryptStringToBinaryA(pem->c_str(), 0, CRYPT_STRING_BASE64HEADER, der.data(), &size, nullptr, nullptr)) {
    return unexpected("no certificate in " + file);
  }
  Cert cert(CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, der.data(), size));
  if (!cert) return unexpected("no certificate in " + file);
  return cert;
}

// One connect-to entry "HOST:PORT:TO-HOST:TO-PORT".
struct Mapping {
  std::string host, port, to_host, to_port;
};

std::vector<Mapping> parse_mappings(const std::vector<std::string>& entries) {
  std::vector<Mapping> out;
  for (const auto& e : entries) {
    std::array<std::string, 4> f;
    std::size_t at = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const std::size_t colon = i < 3 ? e.find(':', at) : std::string::npos;
      f[i] = e.substr(at, colon == std::string::npos ? std::string::npos : colon - at);
      if (colon == std::string::npos) break;
      at = colon + 1;
    }
    if (!f[2].empty() && !f[3].empty()) out.push_back({f[0], f[1], f[2], f[3]});
  }
  return out;
}

void close_socket(SOCKET s) {
  if (s != INVALID_SOCKET) closesocket(s);
}

// Tries each resolved address in turn, IPv4 or IPv6, and keeps the first that connects. A failed
// socket is closed and reset to INVALID_SOCKET, which is also what lets the loop go on. The caller
// owns the result.
SOCKET connect_to(const std::string& host, const std::string& port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return INVALID_SOCKET;
  SOCKET s = INVALID_SOCKET;
  for (addrinfo* a = found; a != nullptr && s == INVALID_SOCKET; a = a->ai_next) {
    s = WSASocketW(a->ai_family, a->ai_socktype, a->ai_protocol, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (s != INVALID_SOCKET && connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) != 0) {
      closesocket(s);
      s = INVALID_SOCKET;
    }
  }
  freeaddrinfo(found);
  return s;
}

// send may take only part of the data, so the rest is offered again until nothing is left; a
// length of 0 succeeds at once.
bool send_all(SOCKET s, const char* data, int len) {
  while (len > 0) {
    const int n = send(s, data, len, 0);
    if (n <= 0) return false;
    data += n;
    len -= n;
  }
  return true;
}

// A CONNECT proxy on the loopback that sends each tunnel where the mapping says.
class ConnectProxy {
 public:
  explicit ConnectProxy(std::vector<Mapping> mappings) : mappings_(std::move(mappings)) {}
  ConnectProxy(const ConnectProxy&) = delete;
  ConnectProxy& operator=(const ConnectProxy&) = delete;

  // The order matters. The flag is set before the listener closes, so the accept that then fails
  // ends the loop. Once the acceptor is joined no tunnel can be added, and tunnels_ can be walked
  // without the lock. The lock must be released before the joins, because each tunnel takes it to
  // finish.
  ~ConnectProxy() {
    stopping_ = true;
    close_socket(listener_);
    if (acceptor_.joinable()) acceptor_.join();
    {
      std::lock_guard lock(mu_);
      // Shutting down wakes a tunnel blocked on the socket but leaves the handle valid; closing it
      // stays the tunnel's job.
      for (const SOCKET s : open_) shutdown(s, SD_BOTH);
    }
    for (auto& t : tunnels_) t.join();
  }

  bool start() {
    WSADATA wsa{};
    if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return false;
    listener_ = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
    if (listener_ == INVALID_SOCKET) return false;
    sockaddr_in a{};
    // The port stays 0, so the system picks a free one; getsockname reads it back for port().
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int len = sizeof a;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listener_, 16) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      return false;
    }
    port_ = ntohs(a.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
    return true;
  }

  unsigned port() const noexcept { return port_; }

 private:
  void accept_loop() {
    while (!stopping_) {
      const SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) continue;
      std::lock_guard lock(mu_);
      // Listed before its thread starts, so the destructor can reach the client even while the
      // tunnel still waits for the request head.
      open_.push_back(client);
      tunnels_.emplace_back([this, client] { tunnel(client); });
    }
  }

  void tunnel(SOCKET client) {
    SOCKET peer = INVALID_SOCKET;
    std::string head;
    char buffer[16384];
    // The head may come in several pieces. Reading stops at the blank line, at 8192 bytes or more,
    // or when the client ends; a head without its blank line at the end gets the 502 answer.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192) {
      const int n = recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      head.append(buffer, static_cast<std::size_t>(n));
    }
    // "CONNECT host:port HTTP/1.1"; WinHTTP sends nothing more before the answer.
    if (head.starts_with("CONNECT ") && head.ends_with("\r\n\r\n")) {
      // 8 is the length of "CONNECT ". In "CONNECT a.test:443 HTTP/1.1" the next space is at 18,
      // so the target is the 10 characters "a.test:443".
      const std::string_view target = std::string_view(head).substr(8, head.find(' ', 8) - 8);
      const std::size_t colon = target.rfind(':');
      std::string host(target.substr(0, colon));
      std::string port(colon == std::string_view::npos ? "443" : target.substr(colon + 1));
      // The first matching entry wins, so a catch-all entry hides those after it. With no match
      // the tunnel goes to the host and port that were asked for.
      for (const auto& m : mappings_) {
        if ((m.host.empty() || equals_ascii_nocase(m.host, host)) && (m.port.empty() || m.port == port)) {
          host = m.to_host;
          port = m.to_port;
          break;
        }
      }
      peer = connect_to(host, port);
    }
    static constexpr std::string_view ok = "HTTP/1.1 200 Connection established\r\n\r\n";
    static constexpr std::string_view bad = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n";
    const std::string_view answer = peer != INVALID_SOCKET ? ok : bad;
    if (send_all(client, answer.data(), static_cast<int>(answer.size())) && peer != INVALID_SOCKET) {
      {
        std::lock_guard lock(mu_);
        open_.push_back(peer);
      }
      relay(client, peer);
    }
    // Unlisting and closing happen under one lock, so the destructor cannot shut down a handle
    // that is already closed and perhaps reused. Erasing or closing a peer of INVALID_SOCKET does
    // nothing.
    std::lock_guard lock(mu_);
    std::erase(open_, client);
    std::erase(open_, peer);
    close_socket(peer);
    close_socket(client);
  }

  // Bytes both ways until either side closes.
  static void relay(SOCKET a, SOCKET b) {
    char buffer[16384];
    for (;;) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(a, &readable);
      FD_SET(b, &readable);
      // Winsock ignores the first argument. There is no timeout: an idle tunnel waits here until a
      // side closes or the destructor shuts the sockets down.
      if (select(0, &readable, nullptr, nullptr, nullptr) <= 0) return;
      for (const auto& [from, to] : {std::pair{a, b}, std::pair{b, a}}) {
        if (!FD_ISSET(from, &readable)) continue;
        const int n = recv(from, buffer, sizeof buffer, 0);
        if (n <= 0 || !send_all(to, buffer, n)) {
          shutdown(to, SD_BOTH);
          return;
        }
      }
    }
  }

  std::vector<Mapping> mappings_;
  SOCKET listener_ = INVALID_SOCKET;
  unsigned port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  // Guards open_, which the acceptor, the tunnels and the destructor all touch.
  std::mutex mu_;
  std::vector<SOCKET> open_;
  std::vector<std::thread> tunnels_;
};

class FakeServiceHooks final : public TestHooks {
 public:
  FakeServiceHooks(Cert ca, std::unique_ptr<ConnectProxy> proxy) : ca_(std::move(ca)), proxy_(std::move(proxy)) {}

  // Without a mapping the session connects directly, ignoring any proxy of the machine. The port
  // is fixed once the proxy has started, so a session opened later reaches the same proxy.
  HINTERNET open_session(const wchar_t* agent) override {
    if (!proxy_) {
      return WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    }
    const std::wstring name = L"127.0.0.1:" + std::to_wstring(proxy_->port());
    return WinHttpOpen(agent, WINHTTP_ACCESS_TYPE_NAMED_PROXY, name.c_str(), WINHTTP_NO_PROXY_BYPASS, 0);
  }

  bool prepare(HINTERNET request) override {
    if (!ca_) return true;
    DWORD flags = 0;
    DWORD size = sizeof flags;
    // The present flags are read first so that the others are kept. Only the unknown-root error is
    // waived; a wrong host name or an expired certificate still fails in the system's check.
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, &size)) return false;
    flags |= SECURITY_FLAG_IGNORE_UNKNOWN_CA;
    return WinHttpSetOption(request, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof flags) != FALSE;
  }

  bool peer_trusted(HINTERNET request) override {
    if (!ca_) return true;
    const CERT_CONTEXT* raw = nullptr;
    DWORD size = sizeof raw;
    if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &raw, &size) || raw == nullptr) return false;
    // The query hands over a certificate context that the caller must free, so it is owned from
    // here on.
    const Cert leaf(raw);
    // The CA must have signed the peer's certificate directly: the issuer name must equal the CA's
    // subject and the signature must verify with the CA's key. A chain through an intermediate is
    // refused. CertVerifyTimeValidity returns 0 inside the validity period, -1 before it and 1
    // after.
    return CertCompareCertificateName(X509_ASN_ENCODING, &leaf->pCertInfo->Issuer, &ca_->pCertInfo->Subject) &&
           CryptVerifyCertificateSignatureEx(0, X509_ASN_ENCODING, CRYPT_VERIFY_CERT_SIGN_SUBJECT_CERT,
                                             const_cast<CERT_CONTEXT*>(leaf.get()), CRYPT_VERIFY_CERT_SIGN_ISSUER_CERT,
                                             const_cast<CERT_CONTEXT*>(ca_.get()), 0, nullptr) &&
           CertVerifyTimeValidity(nullptr, leaf->pCertInfo) == 0;
  }

 private:
  Cert ca_;
  std::unique_ptr<ConnectProxy> proxy_;
};

}  // namespace

expected<std::unique_ptr<TestHooks>, std::string> make_test_hooks(const TransportSettings& settings) {
  if (settings.ca_file.empty() && settings.connect_to.empty()) return std::unique_ptr<TestHooks>();
  Cert ca;
  // The file is read before the proxy starts, so a bad CA file fails without any thread or socket
  // having been made.
  if (!settings.ca_file.empty()) {
    auto read = read_ca_file(settings.ca_file);
    if (!read) return unexpected(std::move(read).error());
    ca = std::move(*read);
  }
  std::unique_ptr<ConnectProxy> proxy;
  if (!settings.connect_to.empty()) {
    proxy = std::make_unique<ConnectProxy>(parse_mappings(settings.connect_to));
    if (!proxy->start()) return unexpected(std::string("the test proxy cannot start"));
  }
  return std::unique_ptr<TestHooks>(std::make_unique<FakeServiceHooks>(std::move(ca), std::move(proxy)));
}

#endif

}  // namespace quiravel
