// The client as the Windows program runs it, against the fake service's scripted accounts:
// answers of every kind come back as on Linux, over the system's TLS with verification on.
#include <winsock2.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "build_config.hpp"
#include "client/client.hpp"
#include "client/requests.hpp"
#include "fault_cases/fault_cases.hpp"
#include "test_records/qso.hpp"

namespace quiravel {
namespace {

using testing::qso;

std::string outcome(const expected<std::string, ClientError>& got) {
  if (!got) return std::to_string(static_cast<int>(got.error().kind)) + ":" + got.error().text;
  std::size_t records = 0;
  for (std::size_t p = 0; (p = got->find("<EOR>", p)) != std::string::npos; ++p) ++records;
  return std::to_string(records) + " records";
}

// One GET to the fake service's control port (plain HTTP on the loopback, named by the
// wrapper script): the answer's body, or a text that says what went wrong.
std::string control(const std::string& target) {
  const char* port = std::getenv("QUIRAVEL_FAKE_CONTROL_PORT");
  if (port == nullptr) return "QUIRAVEL_FAKE_CONTROL_PORT is not set";
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return "no Winsock";
  const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) return "no socket";
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(std::atoi(port)));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (::send(s, request.data(), static_cast<int>(request.size()), 0) == static_cast<int>(request.size())) {
      char buffer[4096];
      for (int n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    }
  }
  ::closesocket(s);
  const auto body = answer.find("\r\n\r\n");
  if (!answer.starts_with("HTTP/1.1 200 ") || body == std::string::npos) return "control answer: " + answer;
  return answer.substr(body + 4);
}

class ClientOnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    // The options come from the environment that the wrapper script sets; without them the
    // test fails rather than reach the real service.
    const ClientOptions options = default_client_options();
    ASSERT_FALSE(options.transport.ca_file.empty()) << "QUIRAVEL_TEST_CA_FILE is not set";
    ASSERT_FALSE(options.transport.connect_to.empty()) << "QUIRAVEL_TEST_CONNECT_TO is not set";
    auto made = new_client(options);
    ASSERT_TRUE(made.has_value()) << made.error();
    client = std::move(*made);
  }
  std::unique_ptr<Client> client;
};

TEST_F(ClientOnWindows, LogPages) {
  const struct {
    std::string_view page;
    Credentials who;
    const char* expected;
  } rows[] = {
      {inbox_page, {"N0CALL", "segreta", ""}, "12 records"},
      {outbox_page, {"N0CALL", "segreta", ""}, "2 records"},
      {inbox_page, {"IZ0ZZZ", "segreta", "Portatile"}, "1 records"},
      {inbox_page, {"IZ0ZZZ", "segreta", ""}, "1:"},
      {outbox_page, {"N0CALL", "sbagliata", ""}, "0:"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(outcome(client->download_log(r.page, r.who, {})), r.expected) << r.who.call << " " << r.page;
  }
}

TEST_F(ClientOnWindows, CardImagesUploadAndCountryFile) {
  const Credentials who{"N0CALL", "segreta", ""};
  const struct {
    Qso card;
    const char* mode;
    const char* expected;  // the extension, or the error
  } rows[] = {
      {qso("DL1ABC", make_date_time(2023, 11, 5, 12, 28), "40m", "MFSK", "FT4"), "FT4", "jpg"},
      {qso("JA1ZZZ", make_date_time(2023, 11, 12, 7, 15), "20m", "SSB", "USB"), "USB", "png"},
      {qso("I2XYZ", make_date_time(2023, 12, 1, 19, 0), "80m", "CW"), "CW", "gif"},
      {qso("VK2AAA", make_date_time(2024, 4, 2, 6, 33), "15m", "FT8"), "FT8",
       "5:Immagine non disponibile: va chiesta a chi l'ha inviata."},
      {qso("DL1ABC", make_date_time(2023, 11, 5, 12, 28), "20m", "MFSK"), "FT4", "4:"},
  };
  for (const auto& r : rows) {
    const auto got = client->fetch_card_image(who, r.card, r.mode);
    EXPECT_EQ(got ? got->ext : std::to_string(static_cast<int>(got.error().kind)) + ":" + got.error().text,
              r.expected)
        << r.card.call;
  }
  const auto report =
      client->upload_adif(who, "<CALL:6>DL1ABC<QSO_DATE:8>20231105<TIME_ON:4>1228<BAND:3>40M<MODE:4>MFSK<EOR>\r\n");
  ASSERT_TRUE(report.has_value()) << report.error().text;
  EXPECT_EQ(report->total, 1u);
  const auto cty = client->download_country_file(build::country_url);
  ASSERT_TRUE(cty.has_value()) << cty.error().text;
  EXPECT_FALSE(cty->empty());
}

// The transport's own refusals against the same service, through the test options: each ends
// as a failure before any body counts, or stops at the size limit.
TEST(WinHttpTransport, Refusals) {
  const TransportSettings trusted = default_client_options().transport;
  ASSERT_FALSE(trusted.ca_file.empty()) << "QUIRAVEL_TEST_CA_FILE is not set";
  TransportSettings no_ca = trusted;
  no_ca.ca_file.clear();
  TransportSettings nowhere = trusted;
  nowhere.connect_to = {"::127.0.0.1:1"};
  TransportSettings small = trusted;
  small.body_limit = 100;
  const std::string cty = "https://www.country-files.com/cty/cty.dat";
  const struct {
    const char* name;
    const TransportSettings& settings;
    std::string url;
    const char* expected;  // failure kind and status
  } rows[] = {
      {"trusted", trusted, cty, "0:200"},
      {"unknown authority", no_ca, cty, "1:0"},
      {"host not in the certificate", trusted, "https://a.b.eqsl.cc/cty/cty.dat", "1:0"},
      {"plain http", trusted, "http://www.country-files.com/cty/cty.dat", "1:0"},
      {"nothing listening", nowhere, cty, "1:0"},
      {"over the limit", small, cty, "2:200"},
  };
  for (const auto& r : rows) {
    auto transport = make_system_transport(r.settings);
    ASSERT_TRUE(transport.has_value()) << r.name << ": " << transport.error();
    const HttpOutcome got = (*transport)->perform({HttpRequest::Method::Get, r.url, {}, {}});
    EXPECT_EQ(std::to_string(static_cast<int>(got.failure)) + ":" + std::to_string(got.status), r.expected) << r.name;
    if (got.failure != HttpOutcome::Failure::None) {
      EXPECT_LE(got.body.size(), r.settings.body_limit) << r.name;
    }
  }
}

// The misbehaving answers of the Linux client's table, told to the fake over its control port:
// the system's HTTP stack must end each in the same error kind as libcurl does.
TEST(WinHttpClient, Faults) {
  ClientOptions options = default_client_options();
  ASSERT_FALSE(options.transport.ca_file.empty()) << "QUIRAVEL_TEST_CA_FILE is not set";
  options.transport.body_limit = fake::fault_body_limit;
  options.transport.total_timeout = std::chrono::milliseconds(400);
  auto made = new_client(options);
  ASSERT_TRUE(made.has_value()) << made.error();
  const Credentials who{"N0CALL", "segreta", ""};
  for (const auto& r : fake::fault_cases(who.password)) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(control("/clear"), "ok\n");
    ASSERT_EQ(control("/fault?" + form_encode(fake::fault_fields(r.fault))), "ok\n");
    const auto started = std::chrono::steady_clock::now();
    const std::string outcome = fake::run_fault_op(**made, r.op, who, 12);
    EXPECT_EQ(outcome, r.expected);
    EXPECT_EQ(outcome.find(who.password), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_EQ(control("/requests?host=evil.test"), "0\n");
  }
}

// A request that gets no answer, as libcurl meets it on Linux: sent once more only when it went
// out on a connection that had carried an answer (the server's keep-alive ran out just then).
TEST(WinHttpClient, ARequestWithoutAnswerOnAKeptConnectionIsSentOnceMore) {
  const Credentials who{"N0CALL", "segreta", ""};
  for (const auto& r : fake::dropped_cases()) {
    SCOPED_TRACE(r.name);
    auto made = new_client(default_client_options());  // no connection yet
    ASSERT_TRUE(made.has_value()) << made.error();
    ASSERT_EQ(control("/clear"), "ok\n");
    for (const auto& f : r.faults) ASSERT_EQ(control("/fault?" + form_encode(fake::fault_fields(f))), "ok\n");
    EXPECT_EQ(fake::run_fault_op(**made, r.op, who, 12), r.expected);
    EXPECT_EQ(control("/requests?host=www.eqsl.cc&path=" + r.path), std::to_string(r.sent) + "\n");
  }
}

}  // namespace
}  // namespace quiravel
