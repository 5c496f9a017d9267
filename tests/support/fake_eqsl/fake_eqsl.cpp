/*
 * Runs an HTTPS server on a loopback port that plays the log service, the image host and the
 * country-file host, and a plain-HTTP trap on a second port that counts what reaches it. An HTTPS
 * request is turned into a Request, recorded under one mutex and matched against the queued
 * faults; it is then answered from the accounts, answered by the fault, or answered and sent in an
 * altered way. The public methods change or copy the same state under that mutex. Ports and the CA
 * file's path are set during construction and only read afterwards.
 */
#include "fake_eqsl.hpp"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>  // mkdtemp
#include <sys/socket.h>
#include <zlib.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

#include "model/text.hpp"
#include "pages.hpp"
#include "tls_cert.hpp"
#include "wire.hpp"

namespace quiravel::fake {

namespace {

// The client's multipart bodies are recorded byte for byte, so the server must not parse them
// itself: before routing, such a request's Content-Type is moved aside under this name and the
// body then arrives whole in `req.body`.
constexpr const char* moved_content_type = "X-Fake-Original-Content-Type";

constexpr std::string_view inbox_title = "eQSL.cc DownloadInBox";
constexpr std::string_view outbox_title = "eQSL.cc DownloadADIF";

// Compresses in one deflate call: the buffer is sized by deflateBound for the whole input, so
// Z_FINISH can end with Z_STREAM_END, and the unused tail is cut off at total_out.
std::string gzip(std::string_view data) {
  z_stream z{};
  // Window bits of 15 + 16 ask zlib for a gzip header and trailer instead of its own wrapper, as
  // "Content-Encoding: gzip" needs.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // The stream is released before the result is checked, so the throw leaves no zlib state behind.
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

std::string strip_port(std::string host) {
  const std::size_t colon = host.rfind(':');
  if (colon != std::string::npos) host.resize(colon);
  return host;
}

// "MM/DD/YYYY" with an optional " HH:MM", as YYYYMMDDHHMM; `end_of_day` fills a missing time
// with 23:59.
std::optional<std::string> us_date(std::string_view s, bool end_of_day) {
  // Only lengths 10 and 16 go on, so the fixed positions used below exist.
  if (s.size() != 10 && s.size() != 16) return std::nullopt;
  if (s[2] != '/' || s[5] != '/') return std::nullopt;
  // "03/07/2024 18:45" becomes "20240307" and then "202403071845". With the year first, comparing
  // the texts is comparing the dates, which the inbox filter depends on.
  std::string out = std::string(s.substr(6, 4)) + std::string(s.substr(0, 2)) + std::string(s.substr(3, 2));
  if (s.size() == 16) {
    if (s[10] != ' ' || s[13] != ':') return std::nullopt;
    out += std::string(s.substr(11, 2)) + std::string(s.substr(14, 2));
  } else {
    out += end_of_day ? "2359" : "0000";
  }
  // One pass over the joined text covers all the parts; a letter in any of them gives nullopt.
  for (const char c : out) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  return out;
}

// Gives -1 for empty text, a non-digit or a value above 1,000,000. The cap is tested after each
// digit, so `v` cannot overflow. "07" and "7" both give 7.
int to_int(std::string_view s) {
  int v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
    if (v > 1'000'000) return -1;
  }
  return s.empty() ? -1 : v;
}

// Compares in upper case, so "70cm" is found as "70CM". A band outside the list makes upload()
// warn and leave the record out.
bool known_band(std::string_view band) {
  static const char* const bands[] = {"2190M", "630M", "560M", "160M", "80M", "60M", "40M",  "30M",
                                      "20M",   "17M",  "15M",  "12M",  "10M", "6M",  "4M",   "2M",
                                      "1.25M", "70CM", "33CM", "23CM", "13CM"};
  const std::string b = to_ascii_upper(band);
  for (const char* k : bands) {
    if (b == k) return true;
  }
  return false;
}

void answer_html(httplib::Response& res, std::string page, int status = 200) {
  res.status = status;
  res.set_content(std::move(page), "text/html; charset=UTF-8");
}

}  // namespace

// Names match by exact case and the first of repeated fields wins. An absent field and an empty
// one both give empty text; a caller that must tell them apart walks `fields` itself, as upload()
// does for the password.
std::string Request::field(std::string_view name) const {
  for (const auto& [k, v] : fields) {
    if (k == name) return v;
  }
  return {};
}

// The first match without regard to case wins. An absent header gives empty text, which
// has_header() tells apart from an empty value.
std::string Request::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (equals_ascii_nocase(k, name)) return v;
  }
  return {};
}

bool Request::has_header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (equals_ascii_nocase(k, name)) return true;
  }
  return false;
}

// The state and behaviour behind FakeEqsl. The pages reached from answer() run with `mu` already
// held, so they must not lock it again: the mutex is not recursive.
struct FakeEqsl::Impl {
  std::filesystem::path temp_dir;
  std::string ca_file;
  std::unique_ptr<httplib::SSLServer> https;
  std::unique_ptr<httplib::Server> trap;
  std::thread https_thread;
  std::thread trap_thread;
  int https_port = -1;
  int trap_port = -1;
  // Atomic because a stalled body polls it from a server thread without `mu` while stop() sets it
  // from another thread.
  std::atomic<bool> stopping{false};

  // Guards the fields declared after it.
  mutable std::mutex mu;
  std::vector<Account> accounts;
  std::vector<Request> requests;
  std::size_t trap_hits = 0;
  std::deque<Fault> faults;
  std::set<std::pair<std::string, int>> connections;  // client address and port of each seen
  ImageLink link_style = ImageLink::Root;
  // When not empty, replaces the generated image link whatever `link_style` says.
  std::string link_text;
  Throttle throttling = Throttle::Off;
  bool maintenance = false;
  bool uploads_understood = true;
  std::string country_file = sample_country_file();
  std::map<std::string, std::string> files;  // path of a built ADIF file -> its text
  // Goes up with each built file, so two downloads from one account get different paths.
  std::uint64_t next_file = 1;
  std::function<void(const Request&)> listener;

  // Runs `change` with the mutex held; the public setters go through it. The callback must not
  // call anything that locks `mu` itself.
  template <class F>
  void locked(F&& change) {
    std::lock_guard lock(mu);
    change(*this);
  }

  // --- recording ---------------------------------------------------------------------------

  static Request record_of(const httplib::Request& req) {
    // Uses the request alone and no shared state, so handle() can call this before it takes the
    // lock.
    Request r;
    r.method = req.method;
    r.host = strip_port(req.get_header_value("Host"));
    r.path = req.path;
    r.target = req.target;
    // A server takes a request target in absolute form too (Wine's WinHTTP sends it even inside
    // a proxy tunnel); its authority names the host.
    if (r.path.starts_with("https://")) {
      const std::size_t slash = r.path.find('/', 8);
      r.host = strip_port(r.path.substr(8, slash == std::string::npos ? std::string::npos : slash - 8));
      r.path = slash == std::string::npos ? "/" : r.path.substr(slash);
    }
    r.user_agent = req.get_header_value("User-Agent");
    r.body = req.body;
    for (const auto& [k, v] : req.headers) {
      // The helper header is left out and the moved type goes back under Content-Type, so the
      // record shows the type that the client sent.
      if (equals_ascii_nocase(k, moved_content_type)) continue;
      if (equals_ascii_nocase(k, "Content-Type") && req.has_header(moved_content_type)) {
        r.headers.emplace_back(k, req.get_header_value(moved_content_type));
      } else {
        r.headers.emplace_back(k, v);
      }
    }
    // Read from the rebuilt list, not from `req`, or the multipart branch below would not be
    // taken.
    r.content_type = r.header("Content-Type");
    if (r.method == "GET") {
      // A GET's fields come from the raw target, since the path carries no query. Searching for
      // '?' works for a target in absolute form too.
      const std::size_t q = r.target.find('?');
      if (q != std::string::npos) r.fields = parse_form(std::string_view(r.target).substr(q + 1));
    } else if (r.content_type.starts_with("multipart/form-data")) {
      // The content of a file part becomes the field's value, which is how upload() finds the ADIF
      // text under "Filename".
      for (auto& part : parse_multipart(r.body, multipart_boundary(r.content_type))) {
        r.fields.emplace_back(std::move(part.name), std::move(part.content));
      }
    } else if (r.content_type.starts_with("application/x-www-form-urlencoded")) {
      r.fields = parse_form(r.body);
    }
    return r;
  }

  // Removes and returns the first queued fault whose `path` occurs in the request's path; an empty
  // `path` matches any request. A fault thus acts once, and those that do not match stay queued in
  // their order. Needs `mu` held.
  std::optional<Fault> take_fault(std::string_view path, bool reused_connection) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
      // This kind stays queued until a connection is used again; faults behind it can still be
      // taken.
      if (it->kind == Fault::Kind::KeepAliveEnded && !reused_connection) continue;
      if (path.find(it->path) != std::string_view::npos) {
        Fault f = std::move(*it);
        faults.erase(it);
        return f;
      }
    }
    return std::nullopt;
  }

  // --- accounts ----------------------------------------------------------------------------

  enum class Refusal : std::uint8_t { None, UnknownCall, WrongPassword, WrongNick, Several };

  // `account` is set only when `refusal` is None. It points into `accounts`, so it holds only
  // while `mu` is held and no account is added.
  struct Login {
    Account* account = nullptr;
    Refusal refusal = Refusal::None;
    std::size_t sharing = 0;  // with Several: how many accounts share call and password
  };

  // Narrows the accounts by call, then password, then nickname, and reports the stage that fails.
  // With three accounts under one call, two of them sharing the given password, no nickname gives
  // Several with `sharing` 2; a nickname picks the first of those two that has it.
  Login login(std::string_view call, std::string_view password, std::string_view nick) {
    std::vector<Account*> matching;
    bool call_known = false;
    for (auto& a : accounts) {
      // An empty call or password matches nothing, not even an account whose own is empty.
      if (call.empty() || !equals_ascii_nocase(a.call, call)) continue;
      call_known = true;
      if (!password.empty() && a.password == password) matching.push_back(&a);
    }
    if (!call_known) return {nullptr, Refusal::UnknownCall};
    if (matching.empty()) return {nullptr, Refusal::WrongPassword};
    // A nickname that was sent is checked even when one account is left, so a wrong one is refused
    // rather than ignored.
    if (!nick.empty()) {
      for (Account* a : matching) {
        if (equals_ascii_nocase(a->nick, nick)) return {a};
      }
      return {nullptr, Refusal::WrongNick};
    }
    if (matching.size() > 1) return {nullptr, Refusal::Several, matching.size()};
    return {matching.front()};
  }

  // The inbox and outbox pages' answer to a refused login.
  static std::string log_refusal(std::string_view title, Refusal refusal) {
    switch (refusal) {
      case Refusal::UnknownCall:
        return error_page(title, "No such Callsign found");
      case Refusal::Several:
        return several_users_page(title);
      default:
        // A wrong password, or a wrong QTH nickname on an account with several.
        return error_page(title, "No such Username/Password found");
    }
  }

  // Stores the text under the path that answer() looks up, and returns a link relative to the
  // /qslcard/ pages: from there "../downloadedfiles/X" leads to "/downloadedfiles/X".
  std::string add_file(std::string_view user, std::string text) {
    const std::string name = to_ascii_upper(user) + std::to_string(next_file++) + "e7a1.adi";
    std::string safe;
    // A call such as "OH1AB/P" would add a path segment. The slash becomes '-' once, before both
    // uses, because the stored path and the link must agree.
    for (const char c : name) safe.push_back(c == '/' ? '-' : c);
    files["/downloadedfiles/" + safe] = std::move(text);
    return "../downloadedfiles/" + safe;
  }

  // --- pages -------------------------------------------------------------------------------

  void inbox(const Request& r, httplib::Response& res) {
    const Login who = login(r.field("UserName"), r.field("Password"), r.field("QTHNickname"));
    if (who.account == nullptr) return answer_html(res, log_refusal(inbox_title, who.refusal));
    std::string since = r.field("RcvdSince");
    // Padded or cut to twelve digits: "20240307" becomes "202403070000", which is then compared as
    // text with `received`.
    if (!since.empty()) since.resize(12, '0');
    std::optional<std::string> lo;
    std::optional<std::string> hi;
    // A date that was sent but cannot be read ends the request; an absent one leaves the bound
    // unset, and it filters nothing.
    if (const std::string v = r.field("LimitDateLo"); !v.empty() && !(lo = us_date(v, false))) {
      // Invented: no real text is known for a malformed date.
      return answer_html(res, error_page(inbox_title, "Bad LimitDateLo: use MM/DD/YYYY."));
    }
    if (const std::string v = r.field("LimitDateHi"); !v.empty() && !(hi = us_date(v, true))) {
      return answer_html(res, error_page(inbox_title, "Bad LimitDateHi: use MM/DD/YYYY."));
    }
    const bool unconfirmed_only = r.field("UnconfirmedOnly") == "1";
    std::vector<InboxCard> chosen;
    for (const auto& c : who.account->inbox) {
      // Makes the same twelve-digit key as us_date(): "20240307" and "184530" give "202403071845".
      const std::string when = c.qso_date + c.time_on.substr(0, 4);
      if (!since.empty() && c.received < since) continue;
      if (unconfirmed_only && !c.unconfirmed) continue;
      // Both bounds are inclusive, so a card at 23:59 still passes an upper bound that was given
      // without a time.
      if (lo && when < *lo) continue;
      if (hi && when > *hi) continue;
      chosen.push_back(c);
    }
    if (chosen.empty()) return answer_html(res, no_entries_page(inbox_title));
    const std::string link = add_file(who.account->call, inbox_adif(who.account->call, chosen));
    answer_html(res, log_built_page(inbox_title, link, chosen.size()));
  }

  // Has no filters: the whole outbox goes into one file, together with what upload() has added to
  // it.
  void outbox(const Request& r, httplib::Response& res) {
    const Login who = login(r.field("UserName"), r.field("Password"), r.field("QTHNickname"));
    if (who.account == nullptr) return answer_html(res, log_refusal(outbox_title, who.refusal));
    if (who.account->outbox.empty()) return answer_html(res, no_entries_page(outbox_title));
    const std::string link = add_file(who.account->call, outbox_adif(who.account->call, who.account->outbox));
    answer_html(res, log_built_page(outbox_title, link, who.account->outbox.size()));
  }

  std::string image_link(std::size_t index, Picture picture) const {
    if (!link_text.empty()) return link_text;
    // The extension is all that carries the picture's kind: when the image is asked for later,
    // answer() picks the bytes by extension, without looking at the card.
    const char* ext = picture == Picture::Png   ? "PNG"
                      : picture == Picture::Gif ? "GIF"
                      : picture == Picture::NotAnImage ? "HTM"
                                                       : "JPG";
    // The card's place in the inbox is added to the number, so index 2 gives "_cfimg4102" and the
    // cards of one account have distinct names.
    const std::string path = "CFFileServlet/_cf_image/_cfimg" + std::to_string(4100 + index) + "." + ext;
    switch (link_style) {
      case ImageLink::Root:
        return "/" + path;
      case ImageLink::DotDot:
        return "../" + path;
      case ImageLink::SubDomain:
        return "https://" + std::string(image_host) + "/" + path;
      case ImageLink::PlainHttp:
        return "http://" + std::string(image_host) + "/" + path;
    }
    // A style without a case above is treated like Root.
    return "/" + path;
  }

  // Login, membership, throttling and then the card search are checked in this order, and the
  // first to fail decides the page. An account without card access is therefore told so even while
  // throttling is on.
  void card(const Request& r, httplib::Response& res) {
    // The card form carries no QTH nickname: accounts that share call and password overlap.
    const Login who = login(r.field("Username"), r.field("Password"), {});
    if (who.refusal == Refusal::Several) {
      return answer_html(res, card_error("(" + std::to_string(who.sharing) +
                                         ") overlapping accounts for that QSO Date/Time. User needs to correct that "
                                         "immediately"));
    }
    if (who.account == nullptr) return answer_html(res, card_error("No match on Username/Password for that QSO Date/Time"));
    if (who.account->card_access != CardAccess::Allowed) {
      return answer_html(res, card_membership_refusal(who.account->card_access));
    }
    // WithoutImage answers before the inbox is searched; WithImage goes through the search and is
    // handed to card_page() with the link.
    if (throttling == Throttle::WithoutImage) return answer_html(res, card_overload_notice());
    // Going through numbers lets "3" and "03" name the same month. A missing part becomes -1,
    // which no card with a numeric date and time equals.
    const int year = to_int(r.field("QSOYear"));
    const int month = to_int(r.field("QSOMonth"));
    const int day = to_int(r.field("QSODay"));
    const int hour = to_int(r.field("QSOHour"));
    const int minute = to_int(r.field("QSOMinute"));
    const auto& inbox = who.account->inbox;
    for (std::size_t i = 0; i < inbox.size(); ++i) {
      const InboxCard& c = inbox[i];
      if (!equals_ascii_nocase(c.call, r.field("CallsignFrom")) || !equals_ascii_nocase(c.band, r.field("QSOBand"))) continue;
      // The form's mode may name the card's submode instead: a card with mode MFSK and submode FT4
      // answers to either. An empty submode must not match an empty form field.
      if (!equals_ascii_nocase(c.mode, r.field("QSOMode")) && !(!c.submode.empty() && equals_ascii_nocase(c.submode, r.field("QSOMode")))) {
        continue;
      }
      // The fixed-position cuts below need a full date and at least HHMM, so other cards are
      // passed over.
      if (c.qso_date.size() != 8 || c.time_on.size() < 4) continue;
      if (to_int(c.qso_date.substr(0, 4)) != year || to_int(c.qso_date.substr(4, 2)) != month ||
          to_int(c.qso_date.substr(6, 2)) != day || to_int(c.time_on.substr(0, 2)) != hour ||
          to_int(c.time_on.substr(2, 2)) != minute) {
        continue;
      }
      // The first card that matches settles the answer, even when a later one would match as well.
      if (c.picture == Picture::Rejected) {
        return answer_html(res, card_error("That QSO has been Rejected by " + to_ascii_upper(who.account->call)));
      }
      if (c.picture == Picture::NoGraphic) {
        // Invented: no real text is known for a sender without a card design.
        return answer_html(res, card_error("Graphic not available: the sender has no card design."));
      }
      return answer_html(res, card_page(image_link(i, c.picture), throttling == Throttle::WithImage));
    }
    answer_html(res, card_error("I cannot find that log entry"));
  }

  void upload(const Request& r, httplib::Response& res) {
    // Searched by name because field() gives empty text for a missing password and for an empty
    // one. The empty one goes on to login() and is refused there.
    bool has_password = false;
    for (const auto& [k, v] : r.fields) has_password = has_password || k == "EQSL_PSWD";
    if (!has_password) return answer_html(res, upload_reply({"Error: Missing eQSL_Pswd"}));
    // An upload names its QTH nickname in the file: the first record's value stands for all the
    // records.
    const auto records = scan_adif(r.field("Filename"));
    std::string nick;
    if (!records.empty()) {
      const auto n = records.front().find("APP_EQSL_QTH_NICKNAME");
      if (n != records.front().end()) nick = n->second;
    }
    const Login who = login(r.field("EQSL_USER"), r.field("EQSL_PSWD"), nick);
    if (who.refusal == Refusal::Several) {
      return answer_html(res, upload_reply({"Error: Multiple accounts match eQSL_User/eQSL_Pswd"}));
    }
    if (who.account == nullptr) return answer_html(res, upload_reply({"Error: No match on eQSL_User/eQSL_Pswd"}));
    // Placed after the login, so a bad password is still reported. The records are neither looked
    // at nor stored.
    if (!uploads_understood) return answer_html(res, upload_reply({"Result: 0 out of 0 records added"}));

    std::vector<std::string> warnings;
    std::size_t added = 0;
    for (const auto& rec : records) {
      // An absent tag reads as empty text, so the checks below treat missing and empty fields
      // alike.
      const auto get = [&](const char* name) {
        const auto it = rec.find(name);
        return it == rec.end() ? std::string() : it->second;
      };
      // Band and mode go to upper case here because the duplicate test below compares them with
      // ==; records stored by earlier uploads then have the same form.
      OutboxQso q{get("CALL"), get("QSO_DATE"), get("TIME_ON"), to_ascii_upper(get("BAND")), to_ascii_upper(get("MODE")),
                  to_ascii_upper(get("SUBMODE")), get("RST_SENT")};
      // Comes first because `about` cuts the date by position: "20240307" gives "Y=2024 M=03
      // D=07".
      if (q.qso_date.size() != 8 || q.qso_date.find_first_not_of("0123456789") != std::string::npos) {
        warnings.emplace_back("Bad QSO Date");
        continue;
      }
      std::string missing;
      for (const char* name : {"CALL", "TIME_ON", "BAND", "MODE"}) {
        // Keeps the first missing name only, so a record gives one warning however many fields it
        // lacks.
        if (get(name).empty() && missing.empty()) missing = name;
      }
      if (!missing.empty()) {
        // Invented: no real text is known for a record without a field.
        warnings.push_back("Bad record: missing " + missing);
        continue;
      }
      const std::string about = "Y=" + q.qso_date.substr(0, 4) + " M=" + q.qso_date.substr(4, 2) +
                                " D=" + q.qso_date.substr(6, 2) + " " + q.call + " " + q.band + " " + q.mode;
      if (!known_band(q.band)) {
        // Invented reason after the real "Y= M= D= call band mode Bad record:" form.
        warnings.push_back(about + " Bad record: Bad band");
        continue;
      }
      bool duplicate = false;
      // Times are compared to the minute: 184500 and 184530 count as the same. Records accepted
      // earlier from this file are already in the outbox, so a repeat within one file is found
      // too.
      for (const auto& o : who.account->outbox) {
        duplicate = duplicate || (equals_ascii_nocase(o.call, q.call) && o.qso_date == q.qso_date &&
                                  o.time_on.substr(0, 4) == q.time_on.substr(0, 4) && o.band == q.band &&
                                  o.mode == q.mode);
      }
      if (duplicate) {
        warnings.push_back(about + " Bad record: Duplicate");
        continue;
      }
      who.account->outbox.push_back(std::move(q));
      ++added;
    }
    // The contents of the Information and Caution lines are invented; their prefixes are real.
    std::vector<std::string> lines{"Information: " + std::to_string(records.size()) + " records in the file"};
    if (r.field("Filename").find("<EOH>") == std::string::npos) lines.emplace_back("Caution: the file has no ADIF header");
    // Warnings come two to a line, as the service may write several on one line.
    for (std::size_t i = 0; i < warnings.size(); i += 2) {
      std::string line = "Warning: " + warnings[i];
      // Three warnings make two lines; the last then stands alone.
      if (i + 1 < warnings.size()) line += " Warning: " + warnings[i + 1];
      lines.push_back(std::move(line));
    }
    // The total counts the records scanned, so five records with two refused read "3 out of 5".
    lines.push_back("Result: " + std::to_string(added) + " out of " + std::to_string(records.size()) + " records added");
    answer_html(res, upload_reply(lines));
  }

  // Everything but the misbehaviours.
  void answer(const Request& r, httplib::Response& res) {
    // Needs `mu` held. Maintenance covers the /qslcard/ pages only; built files, images and the
    // country file still come. A page asked for with the wrong method falls through to the 404.
    const std::string& p = r.path;
    if (p.starts_with("/qslcard/") && maintenance) {
      // Invented: no real text is known for a maintenance page.
      return answer_html(res, error_page("eQSL.cc", "eQSL.cc is down for maintenance. Please try again in an hour."));
    }
    // The host plays no part in the routing: one server stands for all the names, and tests tell
    // them apart by the recorded `host`.
    if (p == "/qslcard/DownloadInBox.cfm" && r.method == "GET") return inbox(r, res);
    if (p == "/qslcard/DownloadADIF.cfm" && r.method == "GET") return outbox(r, res);
    if (p == "/qslcard/GeteQSL.cfm" && r.method == "POST") return card(r, res);
    if (p == "/qslcard/ImportADIF.cfm" && r.method == "POST") return upload(r, res);
    if (p.starts_with("/downloadedfiles/")) {
      const auto it = files.find(p);
      if (it != files.end()) return res.set_content(it->second, "application/octet-stream");
    }
    if (p.starts_with("/CFFileServlet/_cf_image/")) {
      // Without a dot, rfind gives npos and npos + 1 is 0, so the whole path is taken; it equals
      // no extension and ends at the 404.
      const std::string ext = to_ascii_upper(p.substr(p.rfind('.') + 1));
      if (ext == "JPG") return res.set_content(sample_jpeg(), "image/jpeg");
      if (ext == "PNG") return res.set_content(sample_png(), "image/png");
      if (ext == "GIF") return res.set_content(sample_gif(), "image/gif");
      // An HTML page with status 200 under an image link: the status alone does not show that it
      // is no picture.
      if (ext == "HTM") return answer_html(res, status_page(200));
    }
    if (p == "/cty/cty.dat") return res.set_content(country_file, "text/plain");
    answer_html(res, status_page(404), 404);
  }

  // --- misbehaviours -----------------------------------------------------------------------

  // Sends `bytes` with a declared length, never compressed again on the way.
  void send_fixed(httplib::Response& res, std::string bytes, std::string content_type) {
    // Shared with the provider, which runs after the handler has returned and its locals are gone.
    auto data = std::make_shared<std::string>(std::move(bytes));
    res.set_content_provider(data->size(), content_type,
                             [data](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               return sink.write(data->data() + offset, length);
                             });
  }

  // For faults that replace the answer. It runs in place of answer(), so an upload hit by one
  // stores nothing.
  void apply(const Fault& f, httplib::Response& res) {
    switch (f.kind) {
      case Fault::Kind::Status:
        return answer_html(res, status_page(f.status), f.status);
      case Fault::Kind::Redirect:
        // A status outside 300 to 399 becomes 302.
        res.set_redirect(f.text, f.status >= 300 && f.status < 400 ? f.status : 302);
        return res.set_content("<HTML><BODY>Object moved <A HREF=\"" + f.text + "\">here</A></BODY></HTML>", "text/html");
      case Fault::Kind::Page:
        return answer_html(res, f.text);
      case Fault::Kind::Oversize: {
        const std::size_t size = f.size;
        // The length is declared at the start, and the body is made in blocks of at most 65536
        // bytes as it is sent, so a large `size` takes little memory here.
        return res.set_content_provider(size, "application/octet-stream",
                                        [](std::size_t, std::size_t length, httplib::DataSink& sink) {
                                          const std::string block(std::min<std::size_t>(length, 65536), 'x');
                                          return sink.write(block.data(), block.size());
                                        });
      }
      case Fault::Kind::OversizeChunked: {
        // Without a declared length the client learns the size only by reading. The count is on
        // the heap because it must last from one provider call to the next.
        auto sent = std::make_shared<std::size_t>(0);
        const std::size_t size = f.size;
        return res.set_chunked_content_provider("application/octet-stream",
                                                [sent, size](std::size_t, httplib::DataSink& sink) {
                                                  if (*sent >= size) {
                                                    sink.done();
                                                    return true;
                                                  }
                                                  // A `size` of 100000 goes out as 65536 and then
                                                  // 34464 bytes; the call after that ends the body
                                                  // with done().
                                                  const std::string block(std::min<std::size_t>(size - *sent, 65536), 'x');
                                                  *sent += block.size();
                                                  return sink.write(block.data(), block.size());
                                                });
      }
      case Fault::Kind::OversizeGzip:
        // Repeated text packs very small, so a few bytes on the wire unpack to `size`. Here the
        // whole text is built in memory first.
        res.set_header("Content-Encoding", "gzip");
        return send_fixed(res, gzip(std::string(f.size, 'x')), "text/html");
      // handle() and wrap() deal with these; they leave the response as it is.
      case Fault::Kind::Gzip:
      case Fault::Kind::Abort:
      case Fault::Kind::CloseEnded:
      case Fault::Kind::Stall:
      case Fault::Kind::Dropped:
      case Fault::Kind::KeepAliveEnded:
        break;
    }
  }

  // Misbehaviours that change how the usual answer travels.
  void wrap(const Fault& f, httplib::Response& res) {
    // Takes the finished answer out of `res` to send it another way. The body is cleared so that
    // the provider set below is the only source of bytes.
    std::string body = std::move(res.body);
    res.body.clear();
    std::string type = res.get_header_value("Content-Type");
    if (type.empty()) type = "text/html";
    if (f.kind == Fault::Kind::Gzip) {
      res.set_header("Content-Encoding", "gzip");
      return send_fixed(res, gzip(body), type);
    }
    if (f.kind == Fault::Kind::CloseEnded) {
      // Without a length the server sends neither Content-Length nor chunks; it closes the
      // connection (cleanly, with TLS's own close) right after the body.
      auto whole = std::make_shared<std::string>(std::move(body));
      return res.set_content_provider(type, [whole](std::size_t offset, httplib::DataSink& sink) {
        // The provider is called again with the count of bytes sent so far: the first call writes
        // the whole body and a later one ends it.
        if (offset < whole->size()) return sink.write(whole->data() + offset, whole->size() - offset);
        return false;  // all sent: the server ends the connection here
      });
    }
    // Abort and Stall both declare the full length and then hold bytes back: of 100 bytes Abort
    // sends 50 and Stall none.
    auto data = std::make_shared<std::string>(std::move(body));
    const auto delay = f.delay;
    const bool stall = f.kind == Fault::Kind::Stall;
    res.set_content_provider(
        data->size(), type, [this, data, delay, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (stall) {
            const auto until = std::chrono::steady_clock::now() + delay;
            // Waits in steps of 5 ms and watches `stopping`, so that stop() is not held up for the
            // whole delay.
            while (!stopping && std::chrono::steady_clock::now() < until) {
              std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            return false;
          }
          if (offset > 0) return false;  // the second half never comes
          return sink.write(data->data(), data->size() / 2);
        });
  }

  // Misbehaviours that change how the usual answer travels rather than the answer.
  static bool rewraps(Fault::Kind kind) {
    return kind == Fault::Kind::Gzip || kind == Fault::Kind::Abort || kind == Fault::Kind::CloseEnded ||
           kind == Fault::Kind::Stall;
  }

  // Closes the server's end of the connection that `req` came on, before any byte of an
  // answer: the client reads the end of the connection where it waits for the status line.
  void drop_connection(const httplib::Request& req) const {
    // The handler has no socket at hand, so the connection is looked up among the process's own
    // descriptors. /proc/self/fd ties this to Linux.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
      int fd = -1;
      const std::string name = entry.path().filename().string();
      if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) continue;
      sockaddr_in mine{};
      sockaddr_in peer{};
      socklen_t mine_len = sizeof mine;
      socklen_t peer_len = sizeof peer;
      // Files, listening sockets and sockets whose peer is gone fail one of these calls and are
      // passed over.
      if (::getsockname(fd, reinterpret_cast<sockaddr*>(&mine), &mine_len) != 0 || mine.sin_family != AF_INET ||
          ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_len) != 0) {
        continue;
      }
      // Both ports must match: a client in the same process holds the other end, with the two
      // ports swapped. shutdown() leaves the descriptor open, so the server still closes it itself
      // and its number is not reused under it.
      if (ntohs(mine.sin_port) == https_port && ntohs(peer.sin_port) == req.remote_port) ::shutdown(fd, SHUT_RDWR);
    }
  }

  void handle(const httplib::Request& req, httplib::Response& res) {
    Request r = record_of(req);
    std::optional<Fault> fault;
    std::function<void(const Request&)> tell;
    {
      std::lock_guard lock(mu);
      // Recorded before a fault acts, so requests() shows the dropped ones too.
      requests.push_back(r);
      // Copied here and called after the lock is released, so a listener may itself call FakeEqsl
      // methods that lock.
      tell = listener;
      // The client's port names the connection: one seen before carried an answer already.
      const bool reused = !connections.insert({req.remote_addr, req.remote_port}).second;
      fault = take_fault(r.path, reused);
      // With the fault cleared, the request still goes through answer(): an upload stores its
      // records although the client gets no reply.
      if (fault && (fault->kind == Fault::Kind::Dropped || fault->kind == Fault::Kind::KeepAliveEnded)) {
        drop_connection(req);
        fault.reset();  // the server's own answer goes nowhere
      }
      // Faults that replace the answer skip answer(); those that rewrap it need its result first.
      const bool direct = fault && !rewraps(fault->kind);
      if (direct) {
        apply(*fault, res);
      } else {
        answer(r, res);
      }
    }
    // Needs no lock: it uses the response, this request's own fault and the atomic `stopping`.
    if (fault && rewraps(fault->kind)) wrap(*fault, res);
    // The server sends the reply after this handler returns, so the listener runs before the
    // client has the answer.
    if (tell) tell(r);
  }

  // Polls for some five seconds at most, then returns without reporting a failure.
  static void wait_running(const httplib::Server& s) {
    for (int i = 0; i < 5000 && !s.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void start() {
    // A client that goes away (or a dropped connection) makes a write fail; it must not end
    // the process that holds the fake.
    ::signal(SIGPIPE, SIG_IGN);
    std::string dir = (std::filesystem::temp_directory_path() / "fake-eqsl-XXXXXX").string();
    // mkdtemp writes the real name over the X's, so it needs a writable buffer. `temp_dir` is set
    // only on success, which keeps stop() from removing a folder that was not made here.
    if (mkdtemp(dir.data()) == nullptr) throw std::runtime_error("fake eQSL: cannot make a temporary folder");
    temp_dir = dir;

    // The certificate must cover the names that clients ask for. A wildcard stands for one label
    // and not for the bare domain, so "eqsl.cc" is listed as well.
    const TestPki pki = make_test_pki({std::string(service_host), "eqsl.cc", "*.eqsl.cc", std::string(country_host),
                                       "country-files.com", std::string(foreign_host)});
    ca_file = (temp_dir / "ca.pem").string();
    {
      std::ofstream out(ca_file, std::ios::binary);
      out << pki.ca_pem;
      if (!out) throw std::runtime_error("cannot write " + ca_file);
    }

    https = std::make_unique<httplib::SSLServer>(pki.server_cert.get(), pki.server_key.get());
    if (!https->is_valid()) throw std::runtime_error("fake eQSL: TLS server not valid");
    https->set_tcp_nodelay(true);
    https->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
      const std::string type = req.get_header_value("Content-Type");
      if (type.starts_with("multipart/form-data")) {
        // The request object is not const inside the server; see `moved_content_type`.
        auto& editable = const_cast<httplib::Request&>(req);
        editable.headers.erase("Content-Type");
        editable.headers.emplace("Content-Type", "application/octet-stream");
        editable.headers.emplace(moved_content_type, type);
      }
      // Unhandled lets the request go on to the handlers below with its changed type.
      return httplib::Server::HandlerResponse::Unhandled;
    });
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
    // The pattern takes any path, so unknown ones are recorded too and get their 404 from
    // answer().
    https->Get(".*", handler);
    https->Post(".*", handler);
    // The system picks a free port, so several fakes can run side by side. Binding comes before
    // the thread starts, so the number is final when the constructor returns.
    https_port = https->bind_to_any_port("127.0.0.1");
    if (https_port <= 0) throw std::runtime_error("fake eQSL: cannot bind");

    // connect_to() sends port 80 here. The answer is a real picture, so a client that followed a
    // plain-http link would seem to succeed, and `trap_hits` is what shows it.
    trap = std::make_unique<httplib::Server>();
    trap->set_tcp_nodelay(true);
    const auto caught = [this](const httplib::Request&, httplib::Response& res) {
      {
        std::lock_guard lock(mu);
        ++trap_hits;
      }
      res.set_content(sample_jpeg(), "image/jpeg");
    };
    trap->Get(".*", caught);
    trap->Post(".*", caught);
    trap_port = trap->bind_to_any_port("127.0.0.1");
    if (trap_port <= 0) throw std::runtime_error("fake eQSL: cannot bind the trap");

    https_thread = std::thread([this] { https->listen_after_bind(); });
    trap_thread = std::thread([this] { trap->listen_after_bind(); });
    wait_running(*https);
    wait_running(*trap);
  }

  // Also runs after a start() that threw part-way, so the servers, threads and folder are each
  // checked before use.
  void stop() {
    // Set first, so that stalled bodies end and the joins below do not wait out their delay.
    stopping = true;
    for (auto* s : {static_cast<httplib::Server*>(https.get()), trap.get()}) {
      if (s == nullptr) continue;
      // httplib's stop() acts on a running server only, so one whose thread is still starting is
      // waited for; otherwise the join could hang.
      wait_running(*s);
      s->stop();
    }
    if (https_thread.joinable()) https_thread.join();
    if (trap_thread.joinable()) trap_thread.join();
    std::error_code ec;
    // The overload with an error code does not throw on a failed removal, which matters because
    // the destructor calls this.
    if (!temp_dir.empty()) std::filesystem::remove_all(temp_dir, ec);
  }
};

FakeEqsl::FakeEqsl() : impl_(std::make_unique<Impl>()) {
  try {
    impl_->start();
  } catch (...) {
    // A constructor that throws gets no destructor call, so the threads and the folder are cleared
    // up here before the exception goes on.
    impl_->stop();
    throw;
  }
}

FakeEqsl::~FakeEqsl() { impl_->stop(); }

// Read without the lock, as these values do not change once the constructor has returned.
int FakeEqsl::https_port() const noexcept { return impl_->https_port; }
int FakeEqsl::trap_port() const noexcept { return impl_->trap_port; }
const std::string& FakeEqsl::ca_file() const noexcept { return impl_->ca_file; }

std::vector<std::string> FakeEqsl::connect_to() const {
  // Entries have curl's HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT form, where an empty host or
  // port matches any. The first match counts, so the port 80 entry must come before the catch-all,
  // or plain HTTP would reach the TLS port instead of the trap.
  return {":80:127.0.0.1:" + std::to_string(impl_->trap_port), "::127.0.0.1:" + std::to_string(impl_->https_port)};
}

std::string FakeEqsl::connect_to_text() const {
  const auto list = connect_to();
  // Takes the two entries by index; one added to connect_to() has to be added here too.
  return list[0] + "," + list[1];
}

void FakeEqsl::add_account(Account account) {
  // Growing the vector can move the stored accounts, which is why a Login must not outlive the
  // lock it was made under.
  impl_->locked([&](Impl& i) { i.accounts.push_back(std::move(account)); });
}

// Returns a copy, which later uploads do not change. Call and nickname must both match, so an
// account without a nickname is found with an empty `nick`; no match gives a default Account.
Account FakeEqsl::account(std::string_view call, std::string_view nick) const {
  std::lock_guard lock(impl_->mu);
  for (const auto& a : impl_->accounts) {
    if (equals_ascii_nocase(a.call, call) && equals_ascii_nocase(a.nick, nick)) return a;
  }
  return {};
}

void FakeEqsl::set_image_link(ImageLink style) {
  impl_->locked([&](Impl& i) { i.link_style = style; });
}

// Empty text hands the choice back to the link style.
void FakeEqsl::set_image_link_text(std::string link) {
  impl_->locked([&](Impl& i) { i.link_text = std::move(link); });
}

void FakeEqsl::set_throttling(Throttle throttle) {
  impl_->locked([&](Impl& i) { i.throttling = throttle; });
}

void FakeEqsl::set_uploads_understood(bool on) {
  impl_->locked([&](Impl& i) { i.uploads_understood = on; });
}

void FakeEqsl::set_maintenance(bool on) {
  impl_->locked([&](Impl& i) { i.maintenance = on; });
}

void FakeEqsl::set_country_file(std::string text) {
  impl_->locked([&](Impl& i) { i.country_file = std::move(text); });
}

// Faults with the same path are used up in the order they were pushed, one for each matching
// request.
void FakeEqsl::push_fault(Fault fault) {
  impl_->locked([&](Impl& i) { i.faults.push_back(std::move(fault)); });
}

void FakeEqsl::clear_faults() {
  impl_->locked([](Impl& i) { i.faults.clear(); });
}

// Copied under the lock, so the caller can walk the list while the server goes on recording.
std::vector<Request> FakeEqsl::requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->requests;
}

std::vector<Request> FakeEqsl::requests_to(std::string_view host) const {
  std::vector<Request> out;
  // Works on the copy from requests(), so it takes no lock of its own and may move entries out.
  for (auto& r : requests()) {
    if (equals_ascii_nocase(r.host, host)) out.push_back(std::move(r));
  }
  return out;
}

// The trap's count and the known connections stay, so a connection kept alive across this call
// still counts as reused.
void FakeEqsl::clear_requests() {
  impl_->locked([&](Impl& i) { i.requests.clear(); });
}

std::size_t FakeEqsl::trap_requests() const {
  std::lock_guard lock(impl_->mu);
  return impl_->trap_hits;
}

// A request already past the lock still calls the listener it copied. An empty function turns the
// calls off.
void FakeEqsl::set_listener(std::function<void(const Request&)> listener) {
  impl_->locked([&](Impl& i) { i.listener = std::move(listener); });
}

}  // namespace quiravel::fake
