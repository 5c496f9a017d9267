#pragma once
// The eQSL client: the only code that speaks to the network. Each exchange with the service is
// one blocking call on the calling thread (the worker), made without the shared state's lock.
// The client keeps no state between calls besides its connection; every failure comes back
// as a `ClientError`, and nothing is retried here.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/answers.hpp"
#include "client/client_error.hpp"
#include "client/requests.hpp"
#include "client/transport.hpp"
#include "model/records.hpp"
#include "util/expected.hpp"

namespace quiravel {

// Page names for `download_log`.
inline constexpr std::string_view inbox_page = "DownloadInBox.cfm";
inline constexpr std::string_view outbox_page = "DownloadADIF.cfm";

// A card's image as received.
struct CardImage {
  std::vector<std::uint8_t> bytes;
  std::string ext;         // "jpg", "png" or "gif", from the first bytes
  bool throttled = false;  // the card page said the service is slowing this client down
};

// The exchanges with the service. The worker holds the client through this interface, so its
// tests can script the answers.
class EqslClient {
 public:
  virtual ~EqslClient() = default;

  // The card page for one contact (POST), then the image its link names.
  virtual expected<CardImage, ClientError> fetch_card_image(const Credentials& who, const Qso& qso,
                                                            std::string_view mode) = 0;

  // An inbox or outbox read (`inbox_page`, `outbox_page`): the answer page, then the ".adi"
  // file it links to. The result is that file's ADIF text as received (not decoded), for the
  // caller to stream through the ADIF reader; an empty text when the service has no entries.
  virtual expected<std::string, ClientError> download_log(std::string_view page, const Credentials& who,
                                                          const FieldList& extra) = 0;

  // Uploads ADIF text (POST multipart) and reads the service's report.
  virtual expected<UploadReport, ClientError> upload_adif(const Credentials& who, std::string_view adif) = 0;

  // The country file, decoded as UTF-8 with replacement. Only https on the country-file domain.
  virtual expected<std::string, ClientError> download_country_file(std::string_view address) = 0;
};

struct ClientOptions {
  std::string base_url;        // the service's base address; trailing "/" are dropped
  std::string service_domain;  // links in pages must lie on it or its sub-domains
  std::string country_domain;  // the country-file address must lie on it
  TransportSettings transport;
};

// The build's addresses and the fixed agent settings. In a build with test hooks, the CA file
// and the connect-to entries (separated by ",") come from the environment variables
// QUIRAVEL_TEST_CA_FILE and QUIRAVEL_TEST_CONNECT_TO, so the whole program can run against the
// fake service.
ClientOptions default_client_options();

class Client final : public EqslClient {
 public:
  Client(ClientOptions options, std::unique_ptr<HttpTransport> transport);

  const std::string& base_url() const noexcept { return options_.base_url; }

  expected<CardImage, ClientError> fetch_card_image(const Credentials& who, const Qso& qso,
                                                    std::string_view mode) override;
  expected<std::string, ClientError> download_log(std::string_view page, const Credentials& who,
                                                  const FieldList& extra) override;
  expected<UploadReport, ClientError> upload_adif(const Credentials& who, std::string_view adif) override;
  expected<std::string, ClientError> download_country_file(std::string_view address) override;

  // GET of a link found in a page (absolute on the service's domain, or relative to the base).
  expected<std::string, ClientError> download_link(std::string_view link);

 private:
  expected<std::string, ClientError> send(const HttpRequest& request, AnswerUse use);

  ClientOptions options_;
  std::unique_ptr<HttpTransport> transport_;
};

// A client over the system's transport with `options`; an error text when the transport cannot be made.
expected<std::unique_ptr<Client>, std::string> new_client(ClientOptions options);
// The same with `default_client_options()` and another base address.
expected<std::unique_ptr<Client>, std::string> new_client(std::string_view base_url);

}  // namespace quiravel
