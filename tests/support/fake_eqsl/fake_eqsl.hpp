#pragma once
// A fake eQSL service for tests: an HTTPS server on 127.0.0.1 with a certificate made when it
// starts. It keeps accounts with their inbox cards and outbox QSOs, answers the inbox, outbox,
// card and upload pages the way the real service does (with the texts that logging programs
// recorded from it, see pages.hpp), serves card images and the country file, can be told to
// misbehave on the next requests, and records every request it receives.
//
// Clients reach it under the real host names through a connect-to mapping (`connect_to()`) and
// trust its certificate through `ca_file()`. The certificate names the service's host and its
// sub-domains, the country-file host, and on purpose one foreign host (`foreign_host`): a client
// that wrongly follows a link there shows up as a recorded request, not as a TLS error. A
// plain-HTTP trap server takes every port-80 connection; nothing should ever reach it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quiravel::fake {

using Fields = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::string_view service_host = "www.eqsl.cc";
inline constexpr std::string_view image_host = "cdn.eqsl.cc";        // a sub-domain serving images
inline constexpr std::string_view country_host = "www.country-files.com";
inline constexpr std::string_view foreign_host = "evil.test";        // in the certificate on purpose
inline constexpr std::string_view uncertified_host = "a.b.eqsl.cc";  // a sub-domain the certificate lacks

// What the card page offers for a card.
enum class Picture : std::uint8_t {
  Jpeg,
  Png,
  Gif,
  NotAnImage,  // the link leads to an HTML page
  Rejected,    // the user refused the card on the site
  NoGraphic,   // the sender has no image
};

// One card in an account's inbox, in the service's own terms.
struct InboxCard {
  std::string call;       // the sender
  std::string qso_date;   // YYYYMMDD
  std::string time_on;    // HHMM or HHMMSS
  std::string band;       // as the service writes it: "40M"
  std::string mode;       // "MFSK"
  std::string submode;    // "FT4", or empty
  std::string prop_mode;  // "SAT", or empty
  std::string sat_name;
  std::string rst_sent;   // the sender's report to the user
  std::string qslmsg;     // written as QSLMSG when plain ASCII, else QSLMSG_INTL
  std::string grid;
  bool swl = false;
  bool ag = false;
  std::string received = "202401010000";  // when it reached the service: YYYYMMDDHHMM
  bool unconfirmed = true;                // still waiting for the user's confirmation
  Picture picture = Picture::Jpeg;
};

// A card with the fields that tell it apart; the sender's report follows the mode, the rest
// keep their defaults.
InboxCard inbox_card(std::string call, std::string qso_date, std::string time_on, std::string band,
                     std::string mode, std::string submode, std::string received, Picture picture = Picture::Jpeg);

// One QSO in an account's outbox (what the user uploaded).
struct OutboxQso {
  std::string call;
  std::string qso_date;  // YYYYMMDD
  std::string time_on;   // HHMM or HHMMSS
  std::string band;
  std::string mode;
  std::string submode;
  std::string rst_sent;
};

// Whether an account's membership lets it fetch card images through the card page.
enum class CardAccess : std::uint8_t {
  Allowed,
  RegularMember,  // "User is Regular member but must be at least Silver ..."
  NotAuthorized,  // "Not Authorized to download mass eQSLs."
};

// The card page's overload notice.
enum class Throttle : std::uint8_t {
  Off,
  WithImage,     // the notice, then the image
  WithoutImage,  // the notice alone
};

struct Account {
  std::string call;
  std::string password;
  std::string nick;  // QTH nickname; accounts that share a call tell themselves apart by it
  CardAccess card_access = CardAccess::Allowed;
  std::vector<InboxCard> inbox;
  std::vector<OutboxQso> outbox;
};

// How the card page writes its image link.
enum class ImageLink : std::uint8_t {
  Root,       // "/CFFileServlet/_cf_image/..."
  DotDot,     // "../CFFileServlet/_cf_image/..."
  SubDomain,  // "https://cdn.eqsl.cc/CFFileServlet/_cf_image/..."
  PlainHttp,  // "http://cdn.eqsl.cc/CFFileServlet/_cf_image/..."
};

// A misbehaviour for the next request whose path contains `path` (any request when empty).
struct Fault {
  enum class Kind : std::uint8_t {
    Status,           // `status` with a short page
    Redirect,         // `status` (302 unless a 3xx is given) to `text`
    Page,             // 200 with `text` as the whole page
    Oversize,         // 200 with `size` bytes and a declared length
    OversizeChunked,  // 200 with `size` bytes, chunked
    OversizeGzip,     // 200, gzip: `size` bytes once decompressed, a few hundred on the wire
    Gzip,             // the usual answer, gzip-compressed
    Abort,            // the usual answer, cut off halfway and the connection closed
    CloseEnded,       // the usual answer whole, without a length or chunks: the close ends it
    Stall,            // the usual headers, then silence for `delay`
    // No answer at all: the connection the request came on is closed at once.
    Dropped,
    // The same, but only for a request on a connection that already carried an answer (a
    // request on a new connection leaves the fault waiting): what a client meets when the
    // server's keep-alive time runs out just as it sends its next request.
    KeepAliveEnded,
  };
  Kind kind = Kind::Status;
  std::string path;
  int status = 503;
  std::string text;
  std::size_t size = 0;
  std::chrono::milliseconds delay{2000};
};

// A request as the fake received it.
struct Request {
  std::string method;
  std::string host;    // the Host header without a port
  std::string path;    // decoded path, no query
  std::string target;  // the request target exactly as sent (path and query)
  std::string user_agent;
  std::string content_type;  // as sent
  std::string body;          // raw bytes as sent
  Fields fields;             // decoded query (GET) or form / multipart fields (POST), in order
  Fields headers;

  // The first field or header of that name ("" when none); header names without case.
  std::string field(std::string_view name) const;
  std::string header(std::string_view name) const;
  bool has_header(std::string_view name) const;
};

class FakeEqsl {
 public:
  FakeEqsl();  // makes the certificates and starts both servers; throws when it cannot
  ~FakeEqsl();
  FakeEqsl(const FakeEqsl&) = delete;
  FakeEqsl& operator=(const FakeEqsl&) = delete;

  int https_port() const noexcept;
  int trap_port() const noexcept;
  // PEM file of the certificate authority that signed the server's certificate.
  const std::string& ca_file() const noexcept;
  // libcurl connect-to entries: port 80 to the trap, everything else to the HTTPS server.
  std::vector<std::string> connect_to() const;
  // The same joined by ",", as the environment variable QUIRAVEL_TEST_CONNECT_TO takes it.
  std::string connect_to_text() const;

  void add_account(Account account);
  // A copy of the account (its outbox grows with uploads); an empty account when unknown.
  Account account(std::string_view call, std::string_view nick = {}) const;

  void set_image_link(ImageLink style);
  // Every card page links this exact text instead (empty: back to the style).
  void set_image_link_text(std::string link);
  void set_throttling(Throttle throttle);  // card pages carry the overload notice
  void set_maintenance(bool on);   // every page under /qslcard/ says the service is down
  // Off: every upload is answered "Result: 0 out of 0 records added", as the service answers a
  // file it does not understand.
  void set_uploads_understood(bool on);
  void set_country_file(std::string text);
  void push_fault(Fault fault);
  void clear_faults();  // forgets the faults no request has met yet

  std::vector<Request> requests() const;
  std::vector<Request> requests_to(std::string_view host) const;
  void clear_requests();
  std::size_t trap_requests() const;
  // Called on the server's threads for each request, after it is recorded.
  void set_listener(std::function<void(const Request&)> listener);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Small valid image files.
std::string sample_jpeg();
std::string sample_png();
std::string sample_gif();

// A small country file in the usual layout (CRLF line ends).
std::string sample_country_file();

}  // namespace quiravel::fake
