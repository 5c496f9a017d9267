// The client against the fake service: real libcurl, real TLS with verification, loopback only.

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <stdlib.h>  // setenv
#include <sys/socket.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "adif/reader.hpp"
#include "build_config.hpp"
#include "client/client.hpp"
#include "fake_eqsl/client_for_fake.hpp"
#include "fake_eqsl/fake_eqsl.hpp"
#include "fake_eqsl/sample_accounts.hpp"
#include "fault_cases/fault_cases.hpp"
#include "model/text.hpp"
#include "test_records/qso.hpp"

namespace quiravel {

// Failure messages show a report as the service's counts and warnings.
void PrintTo(const UploadReport& r, std::ostream* out) {
  *out << r.added << " out of " << r.total;
  // With no warnings the text is just the counts; with two it reads like "1 out of 3 | first |
  // second".
  for (const auto& w : r.warnings) *out << " | " << w;
}

namespace {

using fake::Fault;
using fake::make_fault;
using fake::ImageLink;
using fake::Picture;

// Each special character would do damage if sent unencoded in a form or query: & would end the
// field, + would turn into a space, % would start an escape and # would start a fragment. The last
// part adds a space and two-byte UTF-8 letters. In the literal, the space after \xBC also ends
// that hex escape.
const std::string pw = "p&s=w+r%d#\xC3\xBC \xC3\xA9";  // p&s=w+r%d#ü é
// Written out by hand, so the client's encoder is not checked against itself. Encoding works byte
// by byte, so ü becomes the two escapes %C3%BC, and a space becomes %20 rather than +. The same
// text is expected in POST bodies and in GET queries.
const std::string pw_encoded = "p%26s%3Dw%2Br%25d%23%C3%BC%20%C3%A9";
const std::string country_url = build::country_url;

using testing::qso;

// The contacts of the cards below, as the program stores them.
const Qso dl1abc = qso("DL1ABC", make_date_time(2023, 11, 5, 12, 28), "40m", "MFSK", "FT4");
// The contacts must agree with the inbox cards set up in the fixture: 2023-11-12 07:15 here is
// "20231112" and "0715" there. The band is lower case here and upper case on the card.
const Qso ja1zzz = qso("JA1ZZZ", make_date_time(2023, 11, 12, 7, 15), "20m", "SSB", "USB");
const Qso i2xyz = qso("I2XYZ", make_date_time(2023, 12, 1, 19, 0), "80m", "CW");
const Qso ea3qrp = qso("EA3QRP", make_date_time(2024, 3, 10, 22, 10), "30m", "MFSK", "JS8");
const Qso vk2aaa = qso("VK2AAA", make_date_time(2024, 4, 2, 6, 33), "15m", "FT8");
const Qso oe5dx = qso("OE5DX", make_date_time(2024, 5, 20, 11, 2), "17m", "RTTY");

// Counts end-of-record tags. The search is case sensitive, so text with "<eor>" has to be
// upper-cased by the caller first.
std::size_t record_count(const std::string& adif) {
  std::size_t n = 0;
  // p moves to each hit and then one past it, so the same tag is not found twice: "<EOR><EOR>"
  // hits at 0 and 5 and gives 2.
  for (std::size_t p = 0; (p = adif.find("<EOR>", p)) != std::string::npos; ++p) ++n;
  return n;
}

// Gives "kind:text", such as "6:codice 404", or just "3:" when the error has no text. The expected
// strings in these tests hold the numeric kind, so reordering that enum changes them.
std::string error_of(const ClientError& e) { return std::to_string(static_cast<int>(e.kind)) + ":" + e.text; }

// For each socket of this process connected to `port` on the loopback: whether it is closed on
// exec.
std::vector<bool> close_on_exec_of_sockets_to(int port) {
  std::vector<bool> out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    // The entry names are descriptor numbers. The listing includes the descriptor of the directory
    // being read, which is dropped below because getpeername fails on anything that is not a
    // connected socket.
    const int fd = std::stoi(entry.path().filename().string());
    sockaddr_in peer{};
    // getpeername overwrites the length, so it is set afresh for each descriptor.
    socklen_t len = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) != 0 || peer.sin_family != AF_INET) continue;
    // The fake runs in this process, so both ends of a connection can be listed. Only the client's
    // end has the service's port as its peer; the accepted end sees the client's own temporary
    // port and is skipped.
    if (ntohs(peer.sin_port) != port) continue;
    out.push_back((::fcntl(fd, F_GETFD) & FD_CLOEXEC) != 0);
  }
  return out;
}

// Gives each test its own fake service with scripted accounts and a client already pointed at it.
// The counts expected in the tests follow from the accounts built in SetUp, so a card added or
// removed here changes those numbers too.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Account main;
    main.call = "N0CALL";
    main.password = pw;
    main.inbox = {
        fake::inbox_card("DL1ABC", "20231105", "1228", "40M", "MFSK", "FT4", "202401200830", Picture::Jpeg),
        fake::inbox_card("JA1ZZZ", "20231112", "0715", "20M", "SSB", "USB", "202401210910", Picture::Png),
        fake::inbox_card("I2XYZ", "20231201", "1900", "80M", "CW", "", "202402221015", Picture::Gif),
        fake::inbox_card("EA3QRP", "20240310", "2210", "30M", "MFSK", "JS8", "202403110700", Picture::Rejected),
        fake::inbox_card("VK2AAA", "20240402", "0633", "15M", "FT8", "", "202404030815", Picture::NoGraphic),
        fake::inbox_card("OE5DX", "20240520", "1102", "17M", "RTTY", "", "202405210600", Picture::NotAnImage),
    };
    // JA1ZZZ becomes the one card that is not unconfirmed, which is why the "unconfirmed" query in
    // LogAnswers expects 5 of the 6 cards.
    main.inbox[1].unconfirmed = false;
    // The single sent contact. LogAnswers expects exactly one outbox record, and UploadAnswers
    // sends this same contact again to get a duplicate warning.
    main.outbox = {{"I2XYZ", "20231201", "1900", "80M", "CW", "", "599"}};
    fake.add_account(main);
    fake::Account home;
    home.call = "IZ0ZZZ";
    home.password = pw;
    home.nick = "Casa Mare";
    home.inbox = {fake::inbox_card("OK1XYZ", "20240211", "1111", "40M", "SSB", "", "202402120900", Picture::Png)};
    fake.add_account(home);
    // The same call and password are registered a second time under another nickname. A login as
    // IZ0ZZZ without a nickname is then ambiguous, while "Casa Mare" and "Portatile" each pick one
    // account.
    home.nick = "Portatile";
    fake.add_account(home);
    // Members whose level does not allow fetching card images.
    for (const auto& [call, access] : {std::pair{"IK0REG", fake::CardAccess::RegularMember},
                                       std::pair{"IK0NOT", fake::CardAccess::NotAuthorized}}) {
      fake::Account member;
      member.call = call;
      member.password = pw;
      member.card_access = access;
      // These members do hold the DL1ABC card, so a refused fetch comes from the access level and
      // not from a missing card.
      member.inbox = {main.inbox[0]};
      fake.add_account(member);
    }
    client = fake::client_for(fake);
  }

  // Runs after each test of the fixture, so a plain-HTTP request fails whichever test caused it,
  // including the card row whose image link is given as http.
  void TearDown() override { EXPECT_EQ(fake.trap_requests(), 0u) << "a plain-HTTP request was made"; }

  // Builds another client for the same fake. The change is applied to the options before the
  // client is made, so it can alter the base address, the limits or the TLS settings.
  std::unique_ptr<Client> client_with(const std::function<void(ClientOptions&)>& change) {
    ClientOptions o = fake::client_options_for(fake);
    change(o);
    return fake::client_for(fake, std::move(o));
  }

  // Declared before the client, because members are destroyed in reverse order: the client goes
  // first, while the service it is connected to still exists.
  fake::FakeEqsl fake;
  std::unique_ptr<Client> client;
  const Credentials who{"N0CALL", pw, ""};
};

// Every request as it arrives, byte for byte; the password intact wherever the service wants
// it; a GET made after a POST on the same handle carries nothing of the POST.
TEST_F(ClientTest, RequestShapes) {
  // Two slashes are added to the base address and must be gone again, otherwise the request paths
  // checked below would start with extra slashes.
  client = client_with([](ClientOptions& o) { o.base_url += "//"; });
  EXPECT_EQ(client->base_url(), build::service_url);
  const std::string adif = "<CALL:6>DL1ABC <QSO_DATE:8>20231105 <TIME_ON:4>1228 <BAND:3>40M <MODE:4>MFSK <EOR>\r\n";

  const auto image = client->fetch_card_image(who, dl1abc, "FT4");
  ASSERT_TRUE(image.has_value()) << error_of(image.error());
  // The nickname contains a space, so its encoding in the query is checked as well as that of the
  // password.
  const auto log = client->download_log(inbox_page, {"IZ0ZZZ", pw, "Casa Mare"}, {{"RcvdSince", "202401010000"}});
  ASSERT_TRUE(log.has_value()) << error_of(log.error());
  const auto report = client->upload_adif(who, adif);
  ASSERT_TRUE(report.has_value()) << error_of(report.error());
  const auto cty = client->download_country_file(country_url);
  ASSERT_TRUE(cty.has_value()) << error_of(cty.error());
  // Comes after the upload on purpose: this GET reuses the client that has just sent a multipart
  // POST, so any leftover body or header would show in it.
  const auto outbox = client->download_log(outbox_page, who, {});
  ASSERT_TRUE(outbox.has_value()) << error_of(outbox.error());

  EXPECT_EQ(std::string(image->bytes.begin(), image->bytes.end()), fake::sample_jpeg());
  EXPECT_EQ(image->ext, "jpg");
  EXPECT_NE(log->find("<CALL:6>OK1XYZ"), std::string::npos);
  EXPECT_EQ(*cty, fake::sample_country_file());

  const auto seen = fake.requests();
  // Card page and image make 2, inbox page and its file 2, the upload 1, the country file 1,
  // outbox page and its file 2: 8 in all. The indexes used below depend on this order.
  ASSERT_EQ(seen.size(), 8u);
  for (const auto& r : seen) {
    EXPECT_EQ(r.user_agent, "Quiravel/0.1") << r.target;
    // libcurl can add "Expect: 100-continue" to a POST by itself and then wait for the server's
    // go-ahead before sending the body.
    EXPECT_FALSE(r.has_header("Expect")) << r.target;
  }
  const auto& card = seen[0];
  EXPECT_EQ(card.method + " " + card.host + " " + card.target, "POST www.eqsl.cc /qslcard/GeteQSL.cfm");
  EXPECT_EQ(card.content_type, "application/x-www-form-urlencoded");
  // Date and time parts keep two digits, so day 5 is sent as "05". QSOMode is the mode passed to
  // the call, FT4, and not the contact's main mode MFSK.
  EXPECT_EQ(card.body, "Username=N0CALL&Password=" + pw_encoded +
                           "&CallsignFrom=DL1ABC&QSOYear=2023&QSOMonth=11&QSODay=05&QSOHour=12&QSOMinute=28"
                           "&QSOBand=40m&QSOMode=FT4");
  EXPECT_EQ(card.field("Password"), pw);

  const auto& picture = seen[1];
  EXPECT_EQ(picture.method + " " + picture.host + " " + picture.target,
            "GET www.eqsl.cc /CFFileServlet/_cf_image/_cfimg4100.JPG");

  const auto& inbox = seen[2];
  // The nickname comes before the extra fields of the caller, and its space is sent as %20.
  EXPECT_EQ(inbox.method + " " + inbox.host + " " + inbox.target,
            "GET www.eqsl.cc /qslcard/DownloadInBox.cfm?UserName=IZ0ZZZ&Password=" + pw_encoded +
                "&QTHNickname=Casa%20Mare&RcvdSince=202401010000");
  EXPECT_EQ(inbox.field("Password"), pw);
  EXPECT_EQ(seen[3].method + " " + seen[3].host, "GET www.eqsl.cc");
  // Only the folder is checked, since the rest of the path is whatever name the inbox page linked
  // to.
  EXPECT_TRUE(seen[3].path.starts_with("/downloadedfiles/")) << seen[3].path;

  const auto& upload = seen[4];
  EXPECT_EQ(upload.method + " " + upload.host + " " + upload.target, "POST www.eqsl.cc /qslcard/ImportADIF.cfm");
  EXPECT_EQ(upload.content_type, "multipart/form-data; boundary=----QuiravelConfine7d1f");
  EXPECT_EQ(upload.body, multipart_body("N0CALL", pw, adif));
  // Multipart parts are not percent-encoded, so the password travels here as its raw bytes, unlike
  // in the form body and the queries above.
  EXPECT_EQ(upload.field("EQSL_PSWD"), pw);
  EXPECT_EQ(upload.field("Filename"), adif);

  EXPECT_EQ(seen[5].method + " " + seen[5].host + " " + seen[5].target, "GET www.country-files.com /cty/cty.dat");
  // With an empty nickname the QTHNickname field is left out altogether, not sent with an empty
  // value.
  EXPECT_EQ(seen[6].target, "/qslcard/DownloadADIF.cfm?UserName=N0CALL&Password=" + pw_encoded);
  // All the requests except 0 and 4, the two POSTs. Requests 1 and 5 directly follow a POST, where
  // leftovers would be most likely.
  for (const std::size_t get : {1u, 2u, 3u, 5u, 6u, 7u}) {
    EXPECT_EQ(seen[get].method, "GET");
    EXPECT_EQ(seen[get].body, "") << seen[get].target;
    EXPECT_FALSE(seen[get].has_header("Content-Type")) << seen[get].target;
    EXPECT_FALSE(seen[get].has_header("Content-Length")) << seen[get].target;
  }
}

// A child process started while a request runs (a browser, a file dialog) must not inherit the
// connection to the service.
TEST_F(ClientTest, ConnectionsAreClosedOnExec) {
  // Guards the results, which the listener fills while the service handles a request and the test
  // reads afterwards.
  std::mutex mutex;
  std::vector<bool> seen;
  fake.set_listener([&](const fake::Request&) {
    // Looked up from inside the listener because the request has arrived but is not yet answered,
    // so the client's connection is certain to be open at this point.
    const auto flags = close_on_exec_of_sockets_to(fake.https_port());
    const std::lock_guard lock(mutex);
    seen.insert(seen.end(), flags.begin(), flags.end());
  });
  const auto got = client->download_log(outbox_page, who, {});
  // The listener holds references to the local mutex and vector, so it is removed before they go
  // out of scope, also when the assertion below ends the test early.
  fake.set_listener(nullptr);
  ASSERT_TRUE(got.has_value()) << error_of(got.error());
  const std::lock_guard lock(mutex);
  // Without this check an empty list would let the loop pass with no socket examined.
  ASSERT_FALSE(seen.empty());
  for (const bool closed : seen) EXPECT_TRUE(closed);
}

// What the user sees of each real answer: the image, or the text of the error.
std::string seen_by_user(const expected<CardImage, ClientError>& got) {
  if (!got) return client_error_text(got.error());
  // An image that came together with an overload notice still counts as an image and is only
  // marked: "jpg (overload)".
  return got->ext + (got->throttled ? " (overload)" : "");
}

TEST_F(ClientTest, CardAnswers) {
  const std::string login_refused = "eQSL non ha accettato nominativo o password. Controllali in Impostazioni.";
  // The braces mark where the service's own reason goes. The rest of the text is the client's and
  // is the same for both kinds of refused member.
  const std::string membership =
      "eQSL non permette a questo account di scaricare le immagini delle cartoline: {} Lo scaricamento delle "
      "immagini resta fermo finché non premi Riprova nella pagina Scarica immagini; la coda è conservata.";
  const auto refused_because = [&](std::string_view why) {
    std::string out = membership;
    out.replace(out.find("{}"), 2, why);
    return out;
  };
  // Each row sets up the service, makes one fetch and states both what the user sees and whether a
  // second request went out for the image.
  const struct {
    const char* name;
    ImageLink style;
    fake::Throttle throttle;
    bool maintenance;
    Credentials login;
    Qso card;
    // The mode sent with the request, which may differ from the submode stored in the contact: the
    // "http link" row asks for DL1ABC as MFSK, the others as FT4.
    const char* mode;
    std::string expected;    // the file's extension, or the text the user sees
    // Empty when the card page alone settles the answer. The "not an image" row names a host,
    // because the file has to be fetched before its content can be rejected.
    const char* image_host;  // where the image was fetched from
  } rows[] = {
      {"root link", ImageLink::Root, fake::Throttle::Off, false, who, dl1abc, "FT4", "jpg", "www.eqsl.cc"},
      {"dot-dot link", ImageLink::DotDot, fake::Throttle::Off, false, who, ja1zzz, "USB", "png", "www.eqsl.cc"},
      {"sub-domain", ImageLink::SubDomain, fake::Throttle::Off, false, who, i2xyz, "CW", "gif", "cdn.eqsl.cc"},
      {"http link", ImageLink::PlainHttp, fake::Throttle::Off, false, who, dl1abc, "MFSK", "jpg", "cdn.eqsl.cc"},
      {"overload notice and image", ImageLink::Root, fake::Throttle::WithImage, false, who, dl1abc, "FT4",
       "jpg (overload)", "www.eqsl.cc"},
      {"overload notice alone", ImageLink::Root, fake::Throttle::WithoutImage, false, who, dl1abc, "FT4",
       "eQSL segnala un sovraccarico: pausa di 2 minuti, poi ritmo dimezzato per mezz'ora.", ""},
      {"refused", ImageLink::Root, fake::Throttle::Off, false, who, ea3qrp, "JS8", "Hai rifiutato questa eQSL sul sito.",
       ""},
      {"no graphic", ImageLink::Root, fake::Throttle::Off, false, who, vk2aaa, "FT8",
       "Immagine non disponibile: va chiesta a chi l'ha inviata.", ""},
      {"not an image", ImageLink::Root, fake::Throttle::Off, false, who, oe5dx, "RTTY",
       "Risposta inattesa da eQSL: il file non è un'immagine", "www.eqsl.cc"},
      {"wrong band", ImageLink::Root, fake::Throttle::Off, false, who, qso("DL1ABC", dl1abc.when, "20m", "MFSK"), "FT4",
       "eQSL non trova questa cartolina.", ""},
      {"wrong password", ImageLink::Root, fake::Throttle::Off, false, {"N0CALL", "segreta", ""}, dl1abc, "FT4",
       login_refused, ""},
      {"two locations", ImageLink::Root, fake::Throttle::Off, false, {"IZ0ZZZ", pw, "Casa Mare"}, dl1abc, "FT4",
       "Hai più account eQSL con lo stesso nominativo: scrivi il nome del QTH in Impostazioni.", ""},
      {"regular member", ImageLink::Root, fake::Throttle::Off, false, {"IK0REG", pw, ""}, dl1abc, "FT4",
       refused_because("User is Regular member but must be at least Silver to download mass eQSLs."), ""},
      {"not authorized", ImageLink::Root, fake::Throttle::Off, false, {"IK0NOT", pw, ""}, dl1abc, "FT4",
       refused_because("Not Authorized to download mass eQSLs."), ""},
      {"maintenance", ImageLink::Root, fake::Throttle::Off, true, who, dl1abc, "FT4",
       "eqsl.cc è fermo: eQSL.cc is down for maintenance. Please try again in an hour.", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    fake.set_image_link(r.style);
    fake.set_throttling(r.throttle);
    // Link style, throttling and maintenance are set again for each row, so nothing carries over
    // from the row before.
    fake.set_maintenance(r.maintenance);
    fake.clear_requests();
    EXPECT_EQ(seen_by_user(client->fetch_card_image(r.login, r.card, r.mode)), r.expected);
    const auto seen = fake.requests();
    // One request for the card page, plus one for the image if a host is named. "refused" expects
    // 1, "sub-domain" expects 2.
    ASSERT_EQ(seen.size(), std::string(r.image_host).empty() ? 1u : 2u);
    EXPECT_EQ(seen[0].path, "/qslcard/GeteQSL.cfm");
    if (seen.size() == 2) {
      EXPECT_EQ(seen[1].host, r.image_host);
    }
  }
}

TEST_F(ClientTest, LogAnswers) {
  const std::string login_refused = "eQSL non ha accettato nominativo o password. Controllali in Impostazioni.";
  const struct {
    const char* name;
    std::string_view page;
    Credentials login;
    // Filters whose counts follow from the fixture's cards. RcvdSince 202403000000 leaves the
    // three received in March, April and May 2024. The limits 11/10/2023 and 12/01/2023 are month
    // first and leave JA1ZZZ of 12 November and I2XYZ of 1 December, so the upper day is included.
    FieldList extra;
    bool maintenance;
    std::string expected;  // a number of records, or the text the user sees
  } rows[] = {
      {"whole inbox", inbox_page, who, {}, false, "6"},
      {"received since", inbox_page, who, {{"RcvdSince", "202403000000"}}, false, "3"},
      {"unconfirmed", inbox_page, who, {{"UnconfirmedOnly", "1"}}, false, "5"},
      {"date range", inbox_page, who, {{"LimitDateLo", "11/10/2023"}, {"LimitDateHi", "12/01/2023"}}, false, "2"},
      {"nothing new", inbox_page, who, {{"RcvdSince", "203001010000"}}, false, "0"},
      {"outbox", outbox_page, who, {}, false, "1"},
      {"nickname", inbox_page, {"IZ0ZZZ", pw, "Portatile"}, {}, false, "1"},
      {"no nickname", inbox_page, {"IZ0ZZZ", pw, ""}, {}, false,
       "Hai più account eQSL con lo stesso nominativo: scrivi il nome del QTH in Impostazioni."},
      {"wrong nickname", outbox_page, {"IZ0ZZZ", pw, "Barca"}, {}, false, login_refused},
      {"wrong password", outbox_page, {"N0CALL", "x", ""}, {}, false, login_refused},
      {"unknown call", inbox_page, {"N0WHO", pw, ""}, {}, false, login_refused},
      {"maintenance", inbox_page, who, {}, true,
       "eqsl.cc è fermo: eQSL.cc is down for maintenance. Please try again in an hour."},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    fake.set_maintenance(r.maintenance);
    const auto got = client->download_log(r.page, r.login, r.extra);
    if (got.has_value()) {
      EXPECT_EQ(std::to_string(record_count(*got)), r.expected);
      // A log without records must come back as an empty string, not as a header with nothing
      // after it.
      if (record_count(*got) == 0) {
        EXPECT_EQ(*got, "");
      }
    } else {
      EXPECT_EQ(client_error_text(got.error()), r.expected);
    }
  }
}

TEST_F(ClientTest, UploadAnswers) {
  // Same call, date, time, band and mode as the contact already in the outbox.
  const std::string dup = "<CALL:5>I2XYZ<QSO_DATE:8>20231201<TIME_ON:4>1900<BAND:3>80M<MODE:2>CW<EOR>\r\n";
  const std::string fresh = "<CALL:6>DL1ABC<QSO_DATE:8>20231105<TIME_ON:4>1228<BAND:3>40M<MODE:4>MFSK<EOR>\r\n";
  const std::string odd_band = "<CALL:6>VK2AAA<QSO_DATE:8>20240402<TIME_ON:4>0633<BAND:3>11M<MODE:3>FT8<EOR>\r\n";
  // The month is not a number, so the service cannot read the date.
  const std::string bad_date = "<CALL:6>JA1ZZZ<QSO_DATE:8>2023XX12<TIME_ON:4>0715<BAND:3>20M<MODE:3>SSB<EOR>\r\n";
  // Two warnings on one line are two warnings.
  auto got = client->upload_adif(who, "<ADIF_VER:5>3.1.4<EOH>\r\n" + dup + fresh + bad_date);
  ASSERT_TRUE(got.has_value()) << error_of(got.error());
  // Three records were sent and only the fresh one was added. The other two give one warning each,
  // and the one for the bad date does not name its contact.
  EXPECT_EQ(*got, (UploadReport{1, 3, {"Y=2023 M=12 D=01 I2XYZ 80M CW Bad record: Duplicate", "Bad QSO Date"}}));
  // One contact from the fixture plus the one just added; the two refused records are not stored.
  EXPECT_EQ(fake.account("N0CALL").outbox.size(), 2u);

  got = client->upload_adif(who, odd_band);
  ASSERT_TRUE(got.has_value()) << error_of(got.error());
  // A refused record still counts in the total: 0 out of 1.
  EXPECT_EQ(*got, (UploadReport{0, 1, {"Y=2024 M=04 D=02 VK2AAA 11M FT8 Bad record: Bad band"}}));

  // A file the service did not understand: the counts say so, the job decides what it means.
  fake.set_uploads_understood(false);
  got = client->upload_adif(who, fresh);
  // Switched back at once, because the uploads further down need a service that reads their files.
  fake.set_uploads_understood(true);
  ASSERT_TRUE(got.has_value()) << error_of(got.error());
  EXPECT_EQ(*got, (UploadReport{0, 0, {}}));

  const std::string login_refused = "eQSL non ha accettato nominativo o password. Controllali in Impostazioni.";
  got = client->upload_adif({"N0CALL", "wrong", ""}, fresh);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(client_error_text(got.error()), login_refused);
  got = client->upload_adif({"IZ0ZZZ", pw, ""}, fresh);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(client_error_text(got.error()),
            "Hai più account eQSL con lo stesso nominativo: scrivi il nome del QTH in Impostazioni.");

  // The page reports both a successful count and an error. The error must win, or a refused file
  // would pass for one uploaded record.
  fake.push_fault(make_fault(Fault::Kind::Page, "ImportADIF", 200, "Result: 1 out of 1<BR>Error: File too old<BR>"));
  got = client->upload_adif(who, fresh);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(error_of(got.error()), "6:File too old");

  // A part holding the boundary is never sent.
  fake.clear_requests();
  // The boundary is 23 characters long, so the field's stated length is right and the boundary
  // inside the data is the only reason for the refusal.
  got = client->upload_adif(who, "<QSLMSG:23>" + std::string(upload_boundary) + "<EOR>");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(error_of(got.error()), "6:i dati da inviare contengono il separatore del modulo");
  EXPECT_TRUE(fake.requests().empty());
}

// Misbehaving answers: each ends in its error kind, never in a cut success, and nothing of
// the password reaches the texts.
TEST_F(ClientTest, Faults) {
  // The low body limit and the 400 ms timeout let oversized and stalled answers reach their limits
  // quickly.
  auto small = client_with([&](ClientOptions& o) {
    o.transport.body_limit = fake::fault_body_limit;
    o.transport.total_timeout = std::chrono::milliseconds(400);
  });
  for (const auto& r : fake::fault_cases(pw)) {
    SCOPED_TRACE(r.name);
    fake.clear_requests();
    fake.push_fault(r.fault);
    const auto started = std::chrono::steady_clock::now();
    // The last argument equals the number of cards in this account's inbox.
    const std::string outcome = fake::run_fault_op(*small, r.op, who, 6);
    EXPECT_EQ(outcome, r.expected);
    // These are the first characters of the password, so even a shortened copy of it in the
    // outcome would be noticed.
    EXPECT_EQ(outcome.find("p&s"), std::string::npos);
    // Well above the 400 ms timeout, to leave room for a slow machine and for operations of more
    // than one request, yet short enough to catch a client that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    EXPECT_TRUE(fake.requests_to(fake::foreign_host).empty());
  }
}

// A request that gets no answer: sent once more only when it went out on a connection that
// had carried an answer, whatever its method.
TEST_F(ClientTest, ARequestWithoutAnswerOnAKeptConnectionIsSentOnceMore) {
  for (const auto& r : fake::dropped_cases()) {
    SCOPED_TRACE(r.name);
    // A new client for each case has no connection yet, so whether a request goes out on a kept
    // connection depends on that case alone.
    const auto fresh = client_with([](ClientOptions&) {});
    fake.clear_requests();
    // A fault that the previous case did not use up would otherwise hit this one.
    fake.clear_faults();
    for (const Fault& f : r.faults) fake.push_fault(f);
    EXPECT_EQ(fake::run_fault_op(*fresh, r.op, who, 6), r.expected);
    std::size_t sent = 0;
    // Counts only requests whose path contains the case's path, so other steps of the same
    // operation do not affect the number.
    for (const auto& q : fake.requests()) sent += q.path.find(r.path) != std::string::npos ? 1 : 0;
    EXPECT_EQ(sent, r.sent);
  }
}

// The standalone fake's control port takes a fault as query fields: each kind goes there and
// back whole, and fields that name no fault are refused.
TEST(FaultControl, FieldsRoundTrip) {
  for (const auto& r : fake::fault_cases(pw)) {
    SCOPED_TRACE(r.name);
    // Converts the fault to fields and back. The comparisons below go member by member, so a
    // member added to the fault needs its own line here.
    const auto back = fake::fault_from_fields(fake::fault_fields(r.fault));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->kind, r.fault.kind);
    EXPECT_EQ(back->path, r.fault.path);
    EXPECT_EQ(back->status, r.fault.status);
    EXPECT_EQ(back->text, r.fault.text);
    EXPECT_EQ(back->size, r.fault.size);
    EXPECT_EQ(back->delay, r.fault.delay);
  }
  // Among these are an empty list, a path without a kind, an unknown kind, a status written with
  // the letter O in place of a zero, and a negative size.
  const fake::Fields refused[] = {
      {},
      {{"path", "GeteQSL"}},
      {{"kind", "teapot"}},
      {{"kind", "status"}, {"status", "5O3"}},
      {{"kind", "oversize"}, {"size", "-1"}},
      {{"kind", "stall"}, {"delay", "10"}},
  };
  for (const auto& fields : refused) EXPECT_FALSE(fake::fault_from_fields(fields).has_value()) << fields.size();
}

// Links the client must not follow: each is refused before any request leaves.
TEST_F(ClientTest, RefusedLinks) {
  const std::string foreign = "https://evil.test/CFFileServlet/_cf_image/_cfimg1.JPG";
  // The real host is evil.test in each of them, even where eqsl.cc appears: what follows ? or # is
  // no longer the host, what stands before @ is user information, and eqsl.cc.evil.test belongs to
  // evil.test. The upper-case and single-slash forms must be recognised too.
  const std::string links[] = {
      foreign,
      "http://evil.test/CFFileServlet/_cf_image/_cfimg1.JPG",
      "HTTPS://EVIL.TEST/CFFileServlet/_cf_image/_cfimg1.JPG",
      "https://evil.test?.eqsl.cc/CFFileServlet/_cf_image/_cfimg1.JPG",
      "https://evil.test#.eqsl.cc",
      "https://www.eqsl.cc@evil.test/CFFileServlet/_cf_image/_cfimg1.JPG",
      "https://eqsl.cc.evil.test/CFFileServlet/_cf_image/_cfimg1.JPG",
      "https:/evil.test/CFFileServlet/_cf_image/_cfimg1.JPG",
  };
  for (const auto& link : links) {
    SCOPED_TRACE(link);
    fake.set_image_link_text(link);
    fake.clear_requests();
    const auto got = client->fetch_card_image(who, dl1abc, "FT4");
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(error_of(got.error()), "6:indirizzo esterno");
    // The one request is the POST for the card page that carried the link; none followed for the
    // image.
    EXPECT_EQ(fake.requests().size(), 1u);
  }

  // A link that only looks like another host stays on the service.
  fake.set_image_link_text("//evil.test/CFFileServlet/_cf_image/_cfimg1.JPG");
  fake.clear_requests();
  // The text is taken as a path on the service, which has no such file, so the answer is a 404 and
  // not the refusal for a foreign address.
  EXPECT_EQ(error_of(client->fetch_card_image(who, dl1abc, "FT4").error()), "6:codice 404");
  ASSERT_EQ(fake.requests().size(), 2u);
  EXPECT_EQ(fake.requests()[1].host, "www.eqsl.cc");

  // The same check on the ".adi" link of an inbox answer.
  fake.clear_requests();
  fake.push_fault(make_fault(Fault::Kind::Page, "DownloadInBox", 200,
                   "Your log file has been built. <a href=\"https://evil.test/downloadedfiles/x.adi\">.ADI</a>"));
  EXPECT_EQ(error_of(client->download_log(inbox_page, who, {}).error()), "6:indirizzo esterno");
  // Only the inbox page was requested, not the file it linked to.
  EXPECT_EQ(fake.requests().size(), 1u);

  // Host and scheme must both be right: the first address has the proper host over plain HTTP, and
  // the last is refused although it is on the card service's own host.
  for (const char* address : {"http://www.country-files.com/cty/cty.dat", "https://evil.test/cty/cty.dat",
                              "https://www.country-files.com@evil.test/cty/cty.dat", "https://www.eqsl.cc/cty/cty.dat"}) {
    fake.clear_requests();
    EXPECT_EQ(error_of(client->download_country_file(address).error()), "6:indirizzo non previsto") << address;
    EXPECT_TRUE(fake.requests().empty()) << address;
  }
  EXPECT_TRUE(fake.requests_to(fake::foreign_host).empty());
}

TEST_F(ClientTest, CertificatesAreChecked) {
  // Without the fake's authority the certificate is not trusted: nothing gets through.
  auto untrusting = client_with([](ClientOptions& o) { o.transport.ca_file.clear(); });
  EXPECT_EQ(error_of(untrusting->download_log(inbox_page, who, {}).error()), "3:");
  // The handshake fails before the request is sent, so the login in the address is not sent
  // either.
  EXPECT_TRUE(fake.requests().empty());

  // A sub-domain that the certificate does not name.
  fake.set_image_link_text("https://" + std::string(fake::uncertified_host) + "/CFFileServlet/_cf_image/_cfimg1.JPG");
  // The link passes the host check, so the failure is the connection error "3:" and not
  // "6:indirizzo esterno". The one request counted below is the card page.
  EXPECT_EQ(error_of(client->fetch_card_image(who, dl1abc, "FT4").error()), "3:");
  EXPECT_EQ(fake.requests().size(), 1u);

  // Nothing listening at all.
  auto nowhere = client_with([](ClientOptions& o) { o.transport.connect_to = {"::127.0.0.1:1"}; });
  EXPECT_EQ(error_of(nowhere->download_country_file(country_url).error()), "3:");
}

// A build with test hooks takes the CA file and the mapping from the environment, so the whole
// program can run against the fake service.
TEST_F(ClientTest, OptionsFromEnvironment) {
  ASSERT_EQ(setenv("QUIRAVEL_TEST_CA_FILE", fake.ca_file().c_str(), 1), 0);
  ASSERT_EQ(setenv("QUIRAVEL_TEST_CONNECT_TO", fake.connect_to_text().c_str(), 1), 0);
  auto from_env = new_client(build::service_url);
  // Removed before the first assertion on the client, so a failure there does not leave the
  // variables set for later tests. The download below also shows that the client keeps the
  // settings it was made with.
  unsetenv("QUIRAVEL_TEST_CA_FILE");
  unsetenv("QUIRAVEL_TEST_CONNECT_TO");
  ASSERT_TRUE(from_env.has_value()) << from_env.error();
  const auto got = (*from_env)->download_log(outbox_page, who, {});
  ASSERT_TRUE(got.has_value()) << error_of(got.error());
  EXPECT_EQ(record_count(*got), 1u);
  // The variables are gone, so the options must be read afresh on each call rather than remembered
  // from the first.
  EXPECT_TRUE(default_client_options().transport.ca_file.empty());
}

// The inbox comes back as the ".adi" text, for the caller to stream through the ADIF reader.
TEST_F(ClientTest, InboxStreamsThroughTheAdifReader) {
  fake.add_account(fake::sample_accounts().front());
  const auto got = client->download_log(inbox_page, {"N0CALL", "segreta", ""}, {});
  ASSERT_TRUE(got.has_value()) << error_of(got.error());
  std::vector<std::string> calls;
  std::string message;
  // The callback runs once per record in file order, which the checks on the first and last call
  // below rely on.
  read_adif(*got, [&](const AdifFields& r) {
    calls.emplace_back(r.find("CALL"));
    if (r.find("CALL") == "JA1ZZZ") message = r.find("QSLMSG_INTL");
  });
  // Twelve records show that the sample account answered, since the inbox of the fixture's own
  // N0CALL has six.
  ASSERT_EQ(calls.size(), 12u);
  EXPECT_EQ(calls.front(), "DL1ABC");
  EXPECT_EQ(calls.back(), "HB9ZZ");
  // The two escaped bytes are ō in UTF-8 and must come through the download and the reader
  // unchanged.
  EXPECT_EQ(message, "Arigat\xC5\x8D, 73 de Tokyo");
}

// Whatever stands behind the ".adi" link must read as ADIF: an error page served there (with
// status 200) is no empty list.
TEST_F(ClientTest, LogFileMustBeAdif) {
  struct Row {
    const char* body;
    std::string expect;  // records, or the error
  };
  // An empty file and a file with only a header are valid empty logs. HTML is refused, and tags in
  // lower case count as ADIF.
  const Row rows[] = {
      {"<html><body><h1>Server busy</h1></body></html>", "6:il file ricevuto non è in formato ADIF"},
      {"", "0"},
      {"<call:6>DL1ABC <qso_date:8>20231105 <time_on:4>1228 <eor>", "1"},
      {"Nothing yet <EOH>\r\n", "0"},
  };
  for (const Row& row : rows) {
    // The fault matches the path of the file and not of the inbox page, so the page with the link
    // is still the normal one and only what stands behind the link is replaced.
    fake.push_fault(make_fault(Fault::Kind::Page, "/downloadedfiles/", 200, row.body));
    const auto got = client->download_log(inbox_page, who, {});
    // Upper-cased first, because record_count looks for "<EOR>" and one row has its tags in lower
    // case.
    EXPECT_EQ(got ? std::to_string(record_count(to_ascii_upper(*got))) : error_of(got.error()), row.expect) << row.body;
  }
}

}  // namespace
}  // namespace quiravel
