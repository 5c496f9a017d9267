#pragma once
// How an exchange with eQSL can fail, and the text the user sees for each failure.

#include <cstdint>
#include <string>

namespace quiravel {

enum class ClientErrorKind : std::uint8_t {
  LoginRejected = 0,     // the service refused call sign or password
  AmbiguousAccount = 1,  // several accounts share the call sign and no nickname picked one
  ServiceDown = 2,       // HTTP 429 or 5xx, or an error page saying the service is down
  Unreachable = 3,       // no connection, time-out, or a failure while the body was read
  CardNotFound = 4,      // the card page cannot find that log entry
  ImageUnavailable = 5,  // the card was refused on the site, or it has no image
  Unexpected = 6,        // any other answer
};

// `text` is the detail of ServiceDown and Unexpected and the finished message of
// ImageUnavailable; the other kinds leave it empty. It never holds the password.
struct ClientError {
  ClientErrorKind kind = ClientErrorKind::Unexpected;
  std::string text;

  friend bool operator==(const ClientError&, const ClientError&) = default;
};

// The user-visible text of an error, in the language in force.
std::string client_error_text(const ClientError& e);

// `Unexpected` with the translated detail "il file non è un'immagine".
ClientError not_an_image_error();

}  // namespace quiravel
