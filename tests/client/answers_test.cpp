// Reading the service's answer pages, without the network.

#include <gtest/gtest.h>

#include <string>

#include "build_config.hpp"
#include "client/answers.hpp"
#include "client/client_error.hpp"

namespace quiravel {
namespace {

constexpr const char* password = "p&s=w+r%d#\xC3\xBC \xC3\xA9";  // p&s=w+r%d#ü é

std::string kind_of(const ClientError& e) { return std::to_string(static_cast<int>(e.kind)) + ":" + e.text; }

TEST(Answers, HtmlToText) {
  const struct {
    const char* page;
    const char* text;
  } rows[] = {
      {"", ""},
      {"plain", "plain"},
      {"<p>Hello</p><b>world</b>", "Hello world"},
      {"a<br>b", "a b"},
      {"x<!-- <b>hidden</b> -->y", "x y"},
      {"x<ScRiPt type=\"t\">if (a < b) { s = '</p>'; }</SCRIPT>y", "x y"},
      {"x<script>never closed", "x"},
      {"x<!-- never closed", "x"},
      {"x<b never closed", "x"},
      {"  lots \t of\r\n\n space\xC2\xA0here  ", "lots of space here"},  // U+00A0 counts as space
      {"Error:<b>Down</b> for maintenance", "Error: Down for maintenance"},
      {"\xFF<i>bad</i>\xFE", "\xFF bad \xFE"},
  };
  for (const auto& r : rows) EXPECT_EQ(html_to_text(r.page), r.text) << r.page;
}

TEST(Answers, ShortText) {
  std::string accented;
  for (int i = 0; i < 200; ++i) accented += "\xC3\xA8";  // è
  const std::string cut = short_text(accented);
  EXPECT_EQ(cut.size(), 360u);  // 180 characters of two bytes
  EXPECT_EQ(cut, accented.substr(0, 360));
  EXPECT_EQ(short_text("  \t\n "), "pagina vuota");
  EXPECT_EQ(short_text("  kept as is  "), "kept as is");
}

TEST(Answers, ClassifyPage) {
  const struct {
    const char* page;
    const char* expected;  // "" for nothing
  } rows[] = {
      {"<b>Error:</b> You are NOT YET LOGGED IN", "0:"},
      {"Error: No match on eQSL_User/eQSL_Pswd", "0:"},
      {"Error: Missing eQSL_Pswd", "0:"},
      {"Error: Multiple accounts match Callsign/Password", "1:"},
      {"Overlapping accounts", "1:"},
      {"<p>Error: <i>eQSL.cc is DOWN</i> for maintenance</p>", "2:eQSL.cc is DOWN for maintenance"},
      {"Error: bad date", ""},
      {"All fine", ""},
  };
  for (const auto& r : rows) {
    const auto e = classify_page(r.page);
    EXPECT_EQ(e ? kind_of(*e) : "", r.expected) << r.page;
  }
}

TEST(Answers, CardPage) {
  const struct {
    const char* page;
    const char* link;      // expected link, or nullptr for an error
    bool throttled;
    const char* error;     // expected error when link is nullptr
  } rows[] = {
      {"<center><IMG SRC=\"/CFFileServlet/_cf_image/AbC.JPG\" alt=x></center>", "/CFFileServlet/_cf_image/AbC.JPG",
       false, nullptr},
      {"Throttling Invoked<img src=\"https://cdn.eqsl.cc/a.png\"><img src=\"second.png\">", "https://cdn.eqsl.cc/a.png",
       true, nullptr},
      {"<script>x = \"<img src='no'>\"</script><img src=\"\">", "", false, nullptr},
      {"Throttling invoked. Error: I CANNOT FIND THAT LOG ENTRY <img src=\"a.jpg\">", nullptr, false, "4:"},
      {"Error: this card has been rejected", nullptr, false, "5:Hai rifiutato questa eQSL sul sito."},
      {"Error: Graphic not available", nullptr, false,
       "5:Immagine non disponibile: va chiesta a chi l'ha inviata."},
      {"Error: overlapping accounts", nullptr, false, "1:"},
      {"Error: no match on Username", nullptr, false, "0:"},
      {"Error: eQSL is down today", nullptr, false, "2:eQSL is down today"},
      {"<b>Error:</b> something odd", nullptr, false, "6:Error: something odd"},
      {"<html>no picture</html>", nullptr, false, "6:no picture"},
      {"<img src=\"never closed", nullptr, false, "6:"},  // the open tag swallows the rest
      {"", nullptr, false, "6:pagina vuota"},
  };
  for (const auto& r : rows) {
    const auto got = read_card_page(r.page);
    if (r.link != nullptr) {
      ASSERT_TRUE(got.has_value()) << r.page << " -> " << kind_of(got.error());
      EXPECT_EQ(got->link, r.link);
      EXPECT_EQ(got->throttled, r.throttled) << r.page;
    } else {
      ASSERT_FALSE(got.has_value()) << r.page;
      const std::string want = r.error;
      if (want == "6:") {
        EXPECT_EQ(got.error().kind, ClientErrorKind::Unexpected) << r.page;
      } else {
        EXPECT_EQ(kind_of(got.error()), want) << r.page;
      }
    }
  }
}

TEST(Answers, LogPage) {
  const struct {
    const char* page;
    const char* link;  // "" for an empty list, nullptr for an error
    const char* error;
  } rows[] = {
      {"<a href=\"early.adi\">x</a> Your log file has been built. <a href=\"Index.cfm\">home</a> "
       "<a href=x.adi>unquoted</a> <A HREF=\"../DownloadedFiles/N0CALL.ADI\">file</A> <a href=\"b.adi\">",
       "../DownloadedFiles/N0CALL.ADI", nullptr},
      {"Log file has been built. <a href=\"a.txt\">x</a> but No Log Entries", "", nullptr},
      {"log file has been built <a href=\"never closed.adi", nullptr, "6:"},
      {"log file has been built <a href=\".adi\">", ".adi", nullptr},
      {"You have NO LOG ENTRIES", "", nullptr},
      {"Error: No match on eQSL_User", nullptr, "0:"},
      {"Error: Multiple accounts match", nullptr, "1:"},
      {"<p>Strange</p>", nullptr, "6:Strange"},
  };
  for (const auto& r : rows) {
    const auto got = read_log_page(r.page);
    if (r.link != nullptr) {
      ASSERT_TRUE(got.has_value()) << r.page << " -> " << kind_of(got.error());
      EXPECT_EQ(got->link.value_or(""), r.link) << r.page;
      EXPECT_EQ(got->link.has_value(), std::string(r.link) != "") << r.page;
    } else {
      ASSERT_FALSE(got.has_value()) << r.page;
      if (std::string(r.error) == "6:") {
        EXPECT_EQ(got.error().kind, ClientErrorKind::Unexpected);
      } else {
        EXPECT_EQ(kind_of(got.error()), r.error) << r.page;
      }
    }
  }
}

TEST(Answers, UploadReply) {
  using W = std::vector<std::string>;
  const struct {
    const char* reply;
    bool ok;
    std::uint32_t added, total;
    W warnings;
    const char* error;
  } rows[] = {
      {"Received 5<BR>RESULT: 3 out of 5 records added<br>Warning: Y=2024 M=03 D=05 N0CALL 20M SSB Duplicate<BR>",
       true, 3, 5, W{"Y=2024 M=03 D=05 N0CALL 20M SSB Duplicate"}, nullptr},
      {"Result: 1 out of 2<br/>result: +2 of 4 x 9<br />Result: 7<BR>", true, 3, 6, W{}, nullptr},
      {"Warning: <b>Bad band</b>\r\nWARNING:  second  ", true, 0, 0, W{"Bad band", "second"}, nullptr},
      {"Result: 4294967295 out of 4294967295<BR>Result: 9 out of 9<BR>", true, 4294967295u, 4294967295u, W{},
       nullptr},
      {"Result: 99999999999 out of 3 and 4<BR>", true, 3, 4, W{}, nullptr},
      {"Result: none out of many", false, 0, 0, W{}, "6:Result: none out of many"},
      {"Result: 3 out of 5<BR>Error: File is not ADIF<BR>Result: 1 out of 1", false, 0, 0, W{},
       "6:File is not ADIF"},
      {"Error: No match on eQSL_User/eQSL_Pswd<BR>", false, 0, 0, W{}, "0:"},
      {"<html></html>", false, 0, 0, W{}, "6:pagina vuota"},
  };
  for (const auto& r : rows) {
    const auto got = read_upload_reply(r.reply);
    ASSERT_EQ(got.has_value(), r.ok) << r.reply;
    if (r.ok) {
      EXPECT_EQ(got->added, r.added) << r.reply;
      EXPECT_EQ(got->total, r.total) << r.reply;
      EXPECT_EQ(got->warnings, r.warnings) << r.reply;
    } else {
      EXPECT_EQ(kind_of(got.error()), r.error) << r.reply;
    }
  }
}

// An answer that echoes the password must not carry it into texts the user sees; a long page
// is blanked before it is cut, so no piece of the password survives the cut either.
TEST(Answers, PasswordNeverLeavesThroughDetails) {
  const std::string pw = password;
  const std::string encoded = "p%26s%3Dw%2Br%25d%23%C3%BC%20%C3%A9";
  const std::string filler(170, 'a');
  const std::string pages[] = {
      "Error: odd request for " + pw + " <i>(" + encoded + ")</i>",
      "<p>" + filler + " " + pw + "</p>",
      "Error: " + filler + pw + " is down",
  };
  for (const auto& page : pages) {
    for (const auto& e : {read_card_page(page, pw).error(), read_log_page(page, pw).error()}) {
      EXPECT_EQ(e.text.find("p&s"), std::string::npos) << e.text;
      EXPECT_EQ(e.text.find("p%26"), std::string::npos) << e.text;
      EXPECT_EQ(client_error_text(e).find("p&s"), std::string::npos);
    }
  }
  const auto report = read_upload_reply("Result: 1 out of 2<BR>Warning: call " + pw + " refused<BR>", pw);
  ASSERT_TRUE(report.has_value());
  EXPECT_EQ(report->warnings, std::vector<std::string>{"call *** refused"});
  EXPECT_EQ(redact_secret("keep", ""), "keep");
}

TEST(Answers, ImageExtension) {
  const struct {
    std::string bytes;
    const char* ext;
  } rows[] = {
      {"\xFF\xD8\xFF", "jpg"},
      {"\xFF\xD8", ""},
      {"\x89PNG\r\n", "png"},
      {"\x89PN", ""},
      {"GIF89a", "gif"},
      {"GIF8", "gif"},
      {"<!DOCTYPE html><html>", ""},
      {"", ""},
  };
  for (const auto& r : rows) EXPECT_EQ(image_extension(r.bytes), r.ext) << r.bytes;
}

TEST(Answers, ClientErrorTexts) {
  const std::string domain = build::service_domain;
  const struct {
    ClientError e;
    std::string text;
  } rows[] = {
      {{ClientErrorKind::LoginRejected, {}}, "eQSL non ha accettato nominativo o password. Controllali in Impostazioni."},
      {{ClientErrorKind::AmbiguousAccount, {}},
       "Hai più account eQSL con lo stesso nominativo: scrivi il nome del QTH in Impostazioni."},
      {{ClientErrorKind::ServiceDown, "manutenzione"}, domain + " è fermo: manutenzione"},
      {{ClientErrorKind::ServiceDown, {}}, domain + " non risponde in questo momento."},
      {{ClientErrorKind::Unreachable, {}}, "Non riesco a raggiungere " + domain + ". Controlla la connessione a Internet."},
      {{ClientErrorKind::CardNotFound, {}}, "eQSL non trova questa cartolina."},
      {{ClientErrorKind::ImageUnavailable, "already made"}, "already made"},
      {{ClientErrorKind::Unexpected, "codice 404"}, "Risposta inattesa da eQSL: codice 404"},
      {not_an_image_error(), "Risposta inattesa da eQSL: il file non è un'immagine"},
  };
  for (const auto& r : rows) EXPECT_EQ(client_error_text(r.e), r.text);
}

}  // namespace
}  // namespace quiravel
