// The request builders and the address checks, byte for byte and without the network.

#include <gtest/gtest.h>

#include <string>

#include "client/links.hpp"
#include "client/requests.hpp"

namespace quiravel {
namespace {

// Holds the bytes that could break a form body if sent raw (& = + % #), a space and two letters of
// two UTF-8 bytes each, so one value shows both the escaping of forms and the plain copying of
// multipart bodies.
const std::string pw = "p&s=w+r%d#\xC3\xBC \xC3\xA9";  // p&s=w+r%d#ü é
// Escapes work on bytes, with uppercase hex digits: ü is C3 BC and becomes %C3%BC. The space must
// become %20, since a literal + is itself data here and turns into %2B.
const std::string pw_encoded = "p%26s%3Dw%2Br%25d%23%C3%BC%20%C3%A9";

TEST(Requests, CardForm) {
  Qso q;
  q.call = "9A/N0CALL";
  q.when = make_date_time(2024, 3, 5, 14, 7, 30);
  q.band = "20m";
  q.mode = "SSB";
  q.submode = "USB";
  // The order of the fields counts as well as their values. The mode sent is USB, with SSB nowhere
  // in the form; the nickname "Casa" and the 30 seconds are left out too.
  EXPECT_EQ(form_encode(card_form_fields({"N0CALL", pw, "Casa"}, q, "USB")),
            "Username=N0CALL&Password=" + pw_encoded +
                "&CallsignFrom=9A%2FN0CALL&QSOYear=2024&QSOMonth=03&QSODay=05&QSOHour=14&QSOMinute=07"
                "&QSOBand=20m&QSOMode=USB");
  // Month, day, hour and minute are padded to two digits, but the year is not padded to four: 987
  // stays "987", while midnight gives "00".
  q.when = make_date_time(987, 12, 31, 0, 0);
  const auto fields = card_form_fields({}, q, "");
  // Index 3 is still the year although the credentials are empty, so blank user and password
  // fields keep their places in the list.
  EXPECT_EQ(fields[3], (std::pair<std::string, std::string>{"QSOYear", "987"}));
  EXPECT_EQ(fields[5].second, "31");
  EXPECT_EQ(fields[6].second, "00");
}

TEST(Requests, LogQuery) {
  const FieldList extra{{"RcvdSince", "202401010000"}, {"LimitDateLo", "03/05/2024"}};
  // The extra filters follow the credentials in the order given, and their slashes are escaped
  // like any other value.
  EXPECT_EQ(form_encode(log_query_fields({"N0CALL", pw, "Casa Mare"}, extra)),
            "UserName=N0CALL&Password=" + pw_encoded +
                "&QTHNickname=Casa%20Mare&RcvdSince=202401010000&LimitDateLo=03%2F05%2F2024");
  // An empty nickname drops its field altogether, whereas an empty password is still sent as
  // "Password=".
  EXPECT_EQ(form_encode(log_query_fields({"N0CALL", "", ""}, {{"UnconfirmedOnly", "1"}})),
            "UserName=N0CALL&Password=&UnconfirmedOnly=1");
}

TEST(Requests, MultipartBody) {
  const std::string adif = "<CALL:6>DL1ABC<EOR>\r\n";
  // Multipart values are not percent-encoded, so the password goes in byte for byte. The ADIF text
  // keeps its own CRLF and gets a second one, which belongs to the delimiter that follows; the
  // last delimiter ends in two more dashes.
  EXPECT_EQ(multipart_body("N0CALL", pw, adif),
            "------QuiravelConfine7d1f\r\n"
            "Content-Disposition: form-data; name=\"EQSL_USER\"\r\n\r\n"
            "N0CALL\r\n"
            "------QuiravelConfine7d1f\r\n"
            "Content-Disposition: form-data; name=\"EQSL_PSWD\"\r\n\r\n" +
                pw +
                "\r\n"
                "------QuiravelConfine7d1f\r\n"
                "Content-Disposition: form-data; name=\"Filename\"; filename=\"conferme.adi\"\r\n"
                "Content-Type: text/plain\r\n\r\n" +
                adif +
                "\r\n"
                "------QuiravelConfine7d1f--\r\n");
  // A part holding the boundary would end early at the service: refused.
  const std::string boundary(upload_boundary);
  // Call, password and log are tried in turn, and an empty string is the sign of refusal. In the
  // log the boundary sits inside a well-formed field, whose declared length 23 is the boundary's
  // own, and is refused all the same.
  EXPECT_EQ(multipart_body("N0" + boundary, pw, adif), "");
  EXPECT_EQ(multipart_body("N0CALL", boundary, adif), "");
  EXPECT_EQ(multipart_body("N0CALL", pw, "<QSLMSG:23>" + boundary + "<EOR>"), "");
}

TEST(Links, PageLinks) {
  const std::string base = "https://www.eqsl.cc";
  // The link is a std::string because one row carries a NUL: its explicit length of 32 keeps the
  // bytes after it, which a plain C string would lose.
  const struct {
    std::string link;
    const char* url;  // nullptr: refused
  } rows[] = {
      {"/CFFileServlet/_cf_image/a.JPG", "https://www.eqsl.cc/CFFileServlet/_cf_image/a.JPG"},
      {"../CFFileServlet/_cf_image/a.JPG", "https://www.eqsl.cc/CFFileServlet/_cf_image/a.JPG"},
      {"....//x.jpg", "https://www.eqsl.cc/x.jpg"},
      {"x.jpg", "https://www.eqsl.cc/x.jpg"},
      {"../../x.jpg", "https://www.eqsl.cc/x.jpg"},
      {"//evil.test/x.jpg", "https://www.eqsl.cc/evil.test/x.jpg"},
      {"ftp://evil.test/x", "https://www.eqsl.cc/ftp://evil.test/x"},
      {"a b.jpg", "https://www.eqsl.cc/a%20b.jpg"},
      {"x.jpg?a=1#frag \xC3\xA9", "https://www.eqsl.cc/x.jpg?a=1"},
      {"https://cdn.eqsl.cc/a.JPG", "https://cdn.eqsl.cc/a.JPG"},
      {"http://cdn.eqsl.cc/a.jpg", "https://cdn.eqsl.cc/a.jpg"},
      {"HTTP://CDN.EQSL.CC/a.jpg", "https://CDN.EQSL.CC/a.jpg"},
      {"https://eqsl.cc/a", "https://eqsl.cc/a"},
      {"https://www.eqsl.cc:8443/a", "https://www.eqsl.cc:8443/a"},
      {"https://evil.test/a.jpg", nullptr},
      {"https://evil.test?.eqsl.cc/x", nullptr},
      {"https://evil.test#.eqsl.cc", nullptr},
      {"https://evil.test\\.eqsl.cc/", nullptr},
      {"https://www.eqsl.cc@evil.test/", nullptr},
      {"https://user@www.eqsl.cc/x", nullptr},
      {"https://:pw@www.eqsl.cc/x", nullptr},
      {"https://eqsl.cc.evil.test/x", nullptr},
      {"https://evileqsl.cc/x", nullptr},
      {"https://www.eqsl.cc./x", nullptr},
      {"https:/www.eqsl.cc/x", nullptr},
      {"https:www.eqsl.cc/x", nullptr},
      {"httpwww.eqsl.cc/x", nullptr},
      {"http", nullptr},
      {"https://127.0.0.1/x", nullptr},
      {"https://[::1]/x", nullptr},
      {std::string("https://www.eqsl.cc\0.evil.test/x", 32), nullptr},
      {"x\x01.jpg", nullptr},
  };
  for (const auto& r : rows) {
    const auto got = link_address(r.link, base, "eqsl.cc");
    if (r.url != nullptr) {
      ASSERT_TRUE(got.has_value()) << r.link;
      EXPECT_EQ(*got, r.url) << r.link;
    } else {
      // The message may read *got because it is built only when the assertion fails, which is when
      // a value exists.
      ASSERT_FALSE(got.has_value()) << r.link << " -> " << *got;
      EXPECT_EQ(got.error(), (ClientError{ClientErrorKind::Unexpected, "indirizzo esterno"})) << r.link;
    }
  }
}

TEST(Links, CountryFileAddress) {
  const struct {
    const char* address;
    bool ok;
  } rows[] = {
      {"https://www.country-files.com/cty/cty.dat", true},
      {"https://country-files.com/cty/cty.dat", true},
      {"http://www.country-files.com/cty/cty.dat", false},
      {"HTTPS://www.country-files.com/cty/cty.dat", false},
      {"https://evil.test/cty/cty.dat", false},
      {"https://www.country-files.com@evil.test/cty/cty.dat", false},
      {"https://www.country-files.com.evil.test/cty/cty.dat", false},
      {"https://evil.test?.country-files.com/cty/cty.dat", false},
      {"https://www.eqsl.cc/cty/cty.dat", false},
      {"/cty/cty.dat", false},
  };
  for (const auto& r : rows) {
    // Stricter than the page links: there is no base for a relative path, http is refused instead
    // of raised, and the scheme must be in lowercase. An accepted address comes back unchanged.
    const auto got = country_file_address(r.address, "country-files.com");
    EXPECT_EQ(got.has_value(), r.ok) << r.address;
    if (r.ok) {
      EXPECT_EQ(*got, r.address);
    } else {
      EXPECT_EQ(got.error(), (ClientError{ClientErrorKind::Unexpected, "indirizzo non previsto"})) << r.address;
    }
  }
}

}  // namespace
}  // namespace quiravel
