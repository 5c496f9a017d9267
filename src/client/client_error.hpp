#pragma once
// How an exchange with eQSL can fail, and the text the user sees for each failure.

#include <cstdint>
#include <string>
#include <string_view>

namespace quiravel {

enum class ClientErrorKind : std::uint8_t {
  LoginRejected = 0,     // the service refused call sign or password
  AmbiguousAccount = 1,  // several accounts share the call sign and no nickname picked one
  ServiceDown = 2,       // HTTP 429 or 5xx, or an error page saying the service is down
  Unreachable = 3,       // no connection, time-out, or a failure while the body was read
  CardNotFound = 4,      // the card page cannot find that log entry
  ImageUnavailable = 5,  // the card was refused on the site, or it has no image
  Unexpected = 6,        // any other answer
  // The card page: this account's membership does not allow fetching card images. Nothing is
  // wrong with the card; no image can be fetched with this account until that changes.
  MembershipRefused = 7,
  // The card page: the service is overloaded and slows this client down, and sent no image.
  Overloaded = 8,
  // The card page: neither an image, nor an error, nor the overload notice (an application
  // server's error page, an empty answer). The service sends such pages when it slows a client
  // down, but a card that always gets one must not hold the queue: a few in a row for one card
  // read as an overload, then as an unexpected answer with `text` as the detail.
  NoImage = 9,
};

// `text` is the detail of ServiceDown, MembershipRefused, NoImage and Unexpected (taken from the answer)
// and the finished message of ImageUnavailable; the other kinds leave it empty. It never holds
// the password, in any form the answer may have echoed it.
struct ClientError {
  ClientErrorKind kind = ClientErrorKind::Unexpected;
  std::string text;

  friend bool operator==(const ClientError&, const ClientError&) = default;
};

// The notice after the service said it is overloaded (Italian, to pass through `tr`).
inline constexpr std::string_view overload_notice_text =
    "eQSL segnala un sovraccarico: pausa di 2 minuti, poi ritmo dimezzato per mezz'ora.";

// The user-visible text of an error, in the language in force.
std::string client_error_text(const ClientError& e);

// `Unexpected` with the translated detail "il file non è un'immagine".
ClientError not_an_image_error();

}  // namespace quiravel
