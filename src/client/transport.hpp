#pragma once
// One HTTPS exchange at a time, behind a small interface: the client builds requests and reads
// outcomes; only the transport touches the network.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/client_error.hpp"
#include "util/expected.hpp"

namespace quiravel {

struct HttpRequest {
  enum class Method : std::uint8_t { Get, Post };
  Method method = Method::Get;
  std::string url;           // a checked https address
  std::string content_type;  // POST only
  std::string body;          // POST only, sent as it stands
};

struct HttpOutcome {
  enum class Failure : std::uint8_t {
    None,      // the whole body arrived
    Transport, // no connection, TLS failure, time-out, or the body broke off
    TooLarge,  // the body passed the size limit; reading stopped there
  };
  // How the end of the body was known. Only a declared length or the chunked encoding tell a
  // whole body from one cut short; a body that simply ran until the connection closed may be
  // either.
  enum class BodyEnd : std::uint8_t {
    Framed,  // Content-Length or chunked
    Close,   // neither: the server closing the connection ended it
  };
  Failure failure = Failure::None;
  long status = 0;   // the HTTP status; 0 when no answer header arrived
  BodyEnd body_end = BodyEnd::Framed;
  std::string body;  // what was read (decompressed)
};

// What an answer is read for: a page of the service, whose text decides, or a file behind a
// link (the ".adi" file, a card image, the country file), which must come whole with status 200.
enum class AnswerUse : std::uint8_t { Page, Download };

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Runs one request; never throws.
  virtual HttpOutcome perform(const HttpRequest& request) noexcept = 0;
};

struct TransportSettings {
  std::string user_agent = "Quiravel/0.1";
  std::chrono::milliseconds connect_timeout{20'000};
  std::chrono::milliseconds total_timeout{240'000};
  std::size_t body_limit = 314'572'800;  // bytes, counted after decompression
#ifdef QUIRAVEL_TEST_HOOKS
  std::string ca_file;                  // trust this CA file (tests: the fake service's CA)
  // connect-to entries "HOST:PORT:TO-HOST:TO-PORT"; an empty HOST or PORT matches any
  std::vector<std::string> connect_to;
#endif
};

// The system's transport (libcurl on Linux, WinHTTP on Windows): https only, peer and host
// verified against the system's trusted roots, no redirects followed, gzip accepted, one
// connection reused across requests. Fails with a text when the library cannot be set up.
expected<std::unique_ptr<HttpTransport>, std::string> make_system_transport(const TransportSettings& settings);

// The body of an outcome, or the error it means. These rules hold for every transport:
// - HTTP 429 and 5xx are `ServiceDown`; other statuses from 400 up are `Unexpected` "codice N";
// - a transport failure, and a body that only the connection's close ended, are `Unreachable`;
// - a body over the limit is `Unexpected` "risposta troppo grande";
// - a download answered with any status but 200 (a redirect, a partial answer) is `Unexpected`
//   "codice N"; a page with a 2xx or 3xx status is read as a page.
expected<std::string, ClientError> read_response(HttpOutcome outcome, AnswerUse use);

}  // namespace quiravel
