// Reading the service's answer pages, without the network.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "build_config.hpp"
#include "client/answers.hpp"
#include "client/client_error.hpp"
#include "client/secret.hpp"
#include "model/text.hpp"

namespace quiravel {
namespace {

// Feeds literal answer pages to the text helpers, the classifier and the card, log and upload
// readers, and compares the links, counts, warnings or errors that come back. Tables hold the
// pages and what is expected of them, with errors written in the short form that kind_of builds.
// The later tests hand this password to the readers, to check that echoes of it are hidden and
// that reading time grows with the body. It mixes characters that HTML, URLs and JSON can write in
// other ways with two letters that take two bytes each in UTF-8.
constexpr const char* password = "p&s=w+r%d#/\xC3\xBC \xC3\xA9";  // p&s=w+r%d#/ü é

// Joins the number of the kind and the text, so one string compares both: a stopped service with
// "shut down." becomes "2:shut down.", and a rejected login without details becomes "0:". The
// tables depend on the order of ClientErrorKind; a kind inserted in the middle shifts the numbers
// after it.
std::string kind_of(const ClientError& e) { return std::to_string(static_cast<int>(e.kind)) + ":" + e.text; }

TEST(Answers, HtmlToText) {
  // A tag counts as white space, runs of white space shrink to one space and the ends are trimmed,
  // so "a<br>b" gives "a b". A script ends at its closing tag in whatever case, not at the "</p>"
  // inside its string. A tag, comment or script left open swallows the rest of the page, while
  // bytes that are not valid UTF-8 pass through unchanged.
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
  // The limit counts characters, not bytes: 200 letters of two bytes are 400 bytes, and the cut
  // keeps 180 letters, or 360 bytes, without splitting one.
  const std::string cut = short_text(accented);
  EXPECT_EQ(cut.size(), 360u);  // 180 characters of two bytes
  EXPECT_EQ(cut, accented.substr(0, 360));
  // Text made of white space alone is reported as an empty page; the next check shows that other
  // text keeps its outer spaces.
  EXPECT_EQ(short_text("  \t\n "), "pagina vuota");
  EXPECT_EQ(short_text("  kept as is  "), "kept as is");
}

TEST(Answers, ClassifyPage) {
  // Matching works on the text without tags and ignores case. "down" has to stand as a word of its
  // own, so "shut down." means a stopped service but "breakdown" does not. That kind keeps the
  // words after "Error:" as its text; the login and account kinds carry none. An error with other
  // wording yields nothing here, and the readers that meet it report it themselves.
  const struct {
    const char* page;
    const char* expected;  // "" for nothing
  } rows[] = {
      {"<b>Error:</b> You are NOT YET LOGGED IN", "0:"},
      {"Error: No match on eQSL_User/eQSL_Pswd", "0:"},
      {"Error: Missing eQSL_Pswd", "0:"},
      {"Error: No such Username/Password found", "0:"},
      {"Error: No such Callsign found", "0:"},
      {"Error: Multiple accounts match Callsign/Password", "1:"},
      {"<H3>Error: Multiple users with same Username/Password</H3>\r\nIf you change the passwords so they uniquely "
       "identify each callsign, or add a QTHNickname parameter, this will not be a problem.",
       "1:"},
      {"Overlapping accounts", "1:"},
      {"<p>Error: <i>eQSL.cc is DOWN</i> for maintenance</p>", "2:eQSL.cc is DOWN for maintenance"},
      {"Error: shut down.", "2:shut down."},
      {"Error: Not Authorized to download mass eQSLs.", ""},  // "download" is not "down"
      {"Error: breakdown of the request", ""},
      {"Error: bad date", ""},
      {"All fine", ""},
  };
  for (const auto& r : rows) {
    const auto e = classify_page(r.page);
    // A real error has at least a number and a colon in this form, so the empty string can stand
    // for no error without being mistaken for one.
    EXPECT_EQ(e ? kind_of(*e) : "", r.expected) << r.page;
  }
}

TEST(Answers, CardPage) {
  // An error text wins over an image on the same page, as the row with "a.jpg" shows. Otherwise
  // the first double-quoted src of an img tag outside a script is the link, returned as written
  // even when it is empty. The overload notice beside an image only sets the flag; without an
  // image it becomes error 8. An img tag whose src cannot be read gives 6, while a page with no
  // img tag gives 9.
  const struct {
    const char* page;
    const char* link;      // expected link, or nullptr for an error
    // Compared only in rows that expect a link; in the error rows the value just fills the column.
    bool throttled;
    const char* error;     // expected error when link is nullptr
  } rows[] = {
      {"<img src=\"/CFFileServlet/_cf_image/_cfimg1234.PNG\" alt=\"\" />", "/CFFileServlet/_cf_image/_cfimg1234.PNG",
       false, nullptr},
      {"<center><IMG SRC=\"/CFFileServlet/_cf_image/AbC.JPG\" alt=x></center>", "/CFFileServlet/_cf_image/AbC.JPG",
       false, nullptr},
      {"Warning: Processor Overload - Throttling invoked<BR>\r\n<img src=\"/CFFileServlet/_cf_image/_cfimg7.JPG\" "
       "alt=\"\" />",
       "/CFFileServlet/_cf_image/_cfimg7.JPG", true, nullptr},
      {"Throttling Invoked<img src=\"https://cdn.eqsl.cc/a.png\"><img src=\"second.png\">", "https://cdn.eqsl.cc/a.png",
       true, nullptr},
      {"<script>x = \"<img src='no'>\"</script><img src=\"\">", "", false, nullptr},
      {"Throttling invoked. Error: I CANNOT FIND THAT LOG ENTRY <img src=\"a.jpg\">", nullptr, false, "4:"},
      {"Error: I cannot find that log entry", nullptr, false, "4:"},
      {"Error: That QSO has been Rejected by N0CALL", nullptr, false, "5:Hai rifiutato questa eQSL sul sito."},
      {"Error: Graphic not available", nullptr, false,
       "5:Immagine non disponibile: va chiesta a chi l'ha inviata."},
      {"Error: (2) overlapping accounts for that QSO Date/Time. User needs to correct that immediately", nullptr, false,
       "1:"},
      {"Error: No match on Username/Password for that QSO Date/Time", nullptr, false, "0:"},
      {"Error: eQSL is down today", nullptr, false, "2:eQSL is down today"},
      // The membership refusals: the images cannot be had with this account, the service is fine.
      {"User is Regular member but must be at least Silver to download mass eQSLs.", nullptr, false,
       "7:User is Regular member but must be at least Silver to download mass eQSLs."},
      {"Error: Not Authorized to download mass eQSLs.", nullptr, false, "7:Error: Not Authorized to download mass eQSLs."},
      // The overload notice without an image: the service is slowing this client down.
      {"Warning: Processor Overload - Throttling invoked", nullptr, false, "8:"},
      {"Throttling invoked <img src='single quotes'>", nullptr, false, "8:"},
      // Neither an image nor an error nor the notice: told apart by the image job.
      {"<html>no picture</html>", nullptr, false, "9:no picture"},
      {"", nullptr, false, "9:pagina vuota"},
      {"<b>Error:</b> something odd", nullptr, false, "6:Error: something odd"},
      {"<img src='single quotes'>", nullptr, false, "6:pagina vuota"},
      {"<img src=\"never closed", nullptr, false, "6:"},  // the open tag swallows the rest
  };
  for (const auto& r : rows) {
    const auto got = read_card_page(r.page);
    if (r.link != nullptr) {
      // Stops the test at the first wrong row, because the lines below read the value, or in the
      // other branch the error, which exists only when the outcome is the expected one.
      ASSERT_TRUE(got.has_value()) << r.page << " -> " << kind_of(got.error());
      EXPECT_EQ(got->link, r.link);
      EXPECT_EQ(got->throttled, r.throttled) << r.page;
    } else {
      ASSERT_FALSE(got.has_value()) << r.page;
      const std::string want = r.error;
      // A bare "6:" asks for the kind alone and leaves the text open. A row that cares about the
      // text spells it out, as "6:pagina vuota" does.
      if (want == "6:") {
        EXPECT_EQ(got.error().kind, ClientErrorKind::Unexpected) << r.page;
      } else {
        EXPECT_EQ(kind_of(got.error()), want) << r.page;
      }
    }
  }
}

TEST(Answers, LogPage) {
  // The search for the link starts after the words "log file has been built", so "early.adi" is
  // passed over. "Index.cfm" fails on its ending and "x.adi" on its missing quotes, which leaves
  // "N0CALL.ADI" as the first match, ahead of "b.adi". With no such link, the words "no log
  // entries" mean an empty list, which is a success; with neither, the answer is unexpected.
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
      {"Error: No such Username/Password found", nullptr, "0:"},
      {"<H3>Error: Multiple users with same Username/Password</H3>", nullptr, "1:"},
      {"Error: Multiple accounts match", nullptr, "1:"},
      {"<p>Strange</p>", nullptr, "6:Strange"},
  };
  for (const auto& r : rows) {
    const auto got = read_log_page(r.page);
    if (r.link != nullptr) {
      ASSERT_TRUE(got.has_value()) << r.page << " -> " << kind_of(got.error());
      EXPECT_EQ(got->link.value_or(""), r.link) << r.page;
      // value_or above gives the same text for a missing link and an empty one; this check tells
      // them apart. The std::string is needed because comparing two char pointers would compare
      // addresses.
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
  // Result lines add up: "1 out of 2" and "+2 of 4 x 9" give 3 and 6, with the 9 ignored, and
  // "Result: 7" adds nothing for lack of a second number. Warnings end at a line break or at the
  // next "Warning:" on the same line, and are enough to make a reply valid without a result. An
  // error line makes the whole reply fail, even between two good results.
  const struct {
    const char* reply;
    bool ok;
    // The sums stop at the largest 32-bit value instead of wrapping: 4294967295 plus 9 stays
    // 4294967295. A single number too large for 32 bits is skipped, so "99999999999 out of 3 and
    // 4" reads as 3 out of 4.
    std::uint32_t added, total;
    W warnings;
    const char* error;
  } rows[] = {
      {"Received 5<BR>RESULT: 3 out of 5 records added<br>Warning: Y=2024 M=03 D=05 N0CALL 20M SSB Duplicate<BR>",
       true, 3, 5, W{"Y=2024 M=03 D=05 N0CALL 20M SSB Duplicate"}, nullptr},
      {"Result: 1 out of 2<br/>result: +2 of 4 x 9<br />Result: 7<BR>", true, 3, 6, W{}, nullptr},
      {"Warning: <b>Bad band</b>\r\nWARNING:  second  ", true, 0, 0, W{"Bad band", "second"}, nullptr},
      // As the service writes it: a comment first, notes, several warnings on one line.
      {"<!-- Reply form eQSL.cc ADIF Real-time Interface -->\r\n<HTML><BODY>Information: 2 records read<BR>"
       "Caution: old ADIF version<BR>Warning: Y=2013 M=08 D=11 N0CALL 15M JT65 Bad record: Duplicate Warning: "
       "Bad QSO Date<BR>Result: 1 out of 2 records added<BR></BODY></HTML>",
       true, 1, 2, W{"Y=2013 M=08 D=11 N0CALL 15M JT65 Bad record: Duplicate", "Bad QSO Date"}, nullptr},
      {"Result: 0 out of 0 records added<BR>", true, 0, 0, W{}, nullptr},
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

// An answer that echoes the password, in whatever encoding, must not carry it into texts the
// user sees (details, warnings); a long page is searched before it is cut, so no piece of the
// password survives the cut either.
TEST(Answers, PasswordNeverLeavesThroughDetails) {
  const std::string pw = password;
  // Puts the password across the 180-character limit of short_text. In the second page below, 170
  // letters and a space leave room for 9 of its 14 characters, so cutting first would leave
  // "p&s=w+r%d", which no longer matches the whole password.
  const std::string filler(170, 'a');
  // One echo may mix encodings and depths. In "percent, three times" the & is written %252526,
  // which unwinds to %2526, then %26, then &, while other characters of the same echo are encoded
  // less or not at all. Only the echo itself is replaced: the word "Basic" before the base64 form
  // stays.
  const struct {
    const char* name;
    std::string echo;
    const char* shown;  // what is left of the echo
  } forms[] = {
      {"as sent", pw, "***"},
      {"white space folded", "p&s=w+r%d#/\xC3\xBC \t \xC3\xA9", "***"},
      {"HTML named", "p&amp;s=w+r%d#/\xC3\xBC \xC3\xA9", "***"},
      {"HTML named, Latin-1", "p&amp;s=w+r%d#/&uuml; &eacute;", "***"},
      {"HTML named, Latin-1 without ;", "p&amp;s=w+r%d#/&uuml &eacute", "***"},
      {"HTML decimal", "p&#38;s=w+r%d#&#47;\xC3\xBC&#32;\xC3\xA9", "***"},
      {"HTML hexadecimal", "p&#x26;s&#x3D;w+r%d#/&#xFC; &#x0000E9;", "***"},
      {"percent, upper case", "p%26s%3Dw%2Br%25d%23%2F%C3%BC%20%C3%A9", "***"},
      {"percent, lower case", "p%26s%3dw%2br%25d%23%2f%c3%bc%20%c3%a9", "***"},
      {"percent, twice", "p%2526s%253Dw%252Br%2525d%2523%252F%25C3%25BC%2520%25C3%25A9", "***"},
      {"percent, three times", "p%252526s%25253Dw+r%d#/%2525C3%2525BC %25C3%A9", "***"},
      {"form-encoded", "p%26s%3Dw%2Br%25d%23%2F%C3%BC+%C3%A9", "***"},
      {"JSON", "p&s=w+r%d#\\/\\u00fc \\u00E9", "***"},
      {"JSON, every byte", "\\u0070\\u0026s\\u003dw\\u002br\\u0025d\\u0023\\/\\u00FC\\u0020\\u00e9", "***"},
      {"base64", "cCZzPXcrciVkIy/DvCDDqQ==", "***"},
      {"base64 of user:password", "Basic TjBDQUxMOnAmcz13K3IlZCMvw7wgw6k=", "Basic ***"},
  };
  for (const auto& f : forms) {
    SCOPED_TRACE(f.name);
    const std::string shown = f.shown;
    // Two echoes, the second inside a tag and against brackets, show that hiding does not stop at
    // the first match and leaves the surrounding text whole.
    const std::string echoed = "Error: odd request for " + f.echo + " <i>(again " + f.echo + ")</i>";
    EXPECT_EQ(read_card_page(echoed, pw).error().text, "Error: odd request for " + shown + " (again " + shown + ")");
    const std::string pages[] = {
        echoed,
        "<p>" + filler + " " + f.echo + "</p>",
        "Error: " + filler + f.echo + " is down",
    };
    // The pages take different routes: an error with unknown wording, a page with no error word,
    // and one ending in "is down", where the password also touches the letters before it.
    for (const auto& page : pages) {
      const auto card = read_card_page(page, pw);
      const auto log = read_log_page(page, pw);
      const auto upload = read_upload_reply(page, pw);
      ASSERT_FALSE(card || log || upload) << page;
      for (const auto& e : {card.error(), log.error(), upload.error()}) {
        EXPECT_EQ(e.text.find(f.echo), std::string::npos) << e.text;
        // Looks for the first two characters of the password, which would betray a piece left by a
        // cut even when the full echo is gone.
        EXPECT_EQ(e.text.find("p&"), std::string::npos) << e.text;
        // The message shown to the user is built from the error and may include its text, so it is
        // searched as well.
        EXPECT_EQ(client_error_text(e).find(f.echo), std::string::npos);
      }
    }
    // Warnings travel in a successful report rather than in an error, so their hiding needs a
    // check of its own.
    const auto report = read_upload_reply("Result: 1 out of 2<BR>Warning: call " + f.echo + " refused<BR>", pw);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->warnings, std::vector<std::string>{"call " + shown + " refused"});
    // A long warning is kept to the length of a stored text, hidden before it is cut.
    const std::string before(stored_text_max_chars - 10, 'a');
    // The long tail pushes the warning past the limit, while the text before it leaves 9
    // characters for the password's 14. The expected value applies bounded_text to the text
    // already hidden, which fixes the order of the two steps.
    const std::string after = " refused " + std::string(5000, 'b');
    const auto long_report = read_upload_reply("Result: 0 out of 1<BR>Warning: " + before + " " + f.echo + after, pw);
    ASSERT_TRUE(long_report.has_value());
    EXPECT_EQ(long_report->warnings,
              std::vector<std::string>{bounded_text(before + " " + shown + after, stored_text_max_chars)});
  }
  // Nothing else is hidden.
  const std::string untouched = "Error: a&amp;b %41 %2541 YWJj 100% &#0; &bogus; &Uuml; \\/ \\u0041 \\ud800";
  EXPECT_EQ(read_card_page(untouched, pw).error().text, untouched);
  EXPECT_EQ(hide_secret("keep", "").text, "keep");
}

// The readers take time in proportion to the body: 8 MB of line breaks and password echoes take
// about 8 times as long as 1 MB (caches make it somewhat more), not 64 times.
TEST(Answers, ReadersAreLinearInTheBody) {
  const std::string pw = password;
  // Repeats 20 bytes, a line break and the password, until the size is reached: about 52,000
  // echoes in 1 MB. The head picks the route, a valid result for the upload reader and an error
  // for the other two.
  const auto body = [&](std::size_t bytes, std::string_view head) {
    std::string out(head);
    while (out.size() < bytes) out.append("<br>").append(pw);
    return out;
  };
  const struct {
    const char* name;
    std::function<void(const std::string&)> read;
    std::string_view head;
  } readers[] = {
      {"upload reply", [&](const std::string& b) { (void)read_upload_reply(b, pw); }, "Result: 1 out of 1"},
      {"card page", [&](const std::string& b) { (void)read_card_page(b, pw); }, "Error: "},
      {"log page", [&](const std::string& b) { (void)read_log_page(b, pw); }, "Error: "},
  };
  // Keeps the shortest of three runs, since other work on the machine can only lengthen a run.
  const auto best_seconds = [](const std::function<void()>& f) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      f();
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
  };
  for (const auto& r : readers) {
    // Both bodies are built before the clock starts, so their construction is not measured.
    const std::string small = body(1u << 20, r.head);
    const std::string large = body(8u << 20, r.head);
    const double t_small = best_seconds([&] { r.read(small); });
    const double t_large = best_seconds([&] { r.read(large); });
    // A ratio cancels out the speed of the machine. The bound of 32 lies between the 8 of linear
    // work and the 64 of quadratic work, with room for cache effects.
    EXPECT_LT(t_large / t_small, 32.0) << r.name << ": " << t_small << " s for 1 MB, " << t_large << " s for 8 MB";
  }
}

TEST(Answers, ImageExtension) {
  // The leading bytes decide, and a prefix is enough: six bytes of the PNG signature or "GIF8"
  // will do, but two bytes of a JPEG will not. A web page gives no extension.
  const struct {
    // Built from a literal, so it would end at the first zero byte; a row containing one needs an
    // explicit length.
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
  // Details are used differently by kind: a stopped service puts them after the domain and has
  // another sentence when there are none, an unavailable image shows them as the whole message,
  // and an unexpected answer puts a fixed opening before them.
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
