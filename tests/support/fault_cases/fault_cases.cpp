/*
 * Holds the table of faulty answers with the outcome expected of the client, runs the operation a
 * case names, and turns a fault into text fields and back. The caller arms the faults;
 * run_fault_op then drives the client and reports in the same notation as the tables' expected
 * strings, so a change to that notation must be made in both. fault_fields and fault_from_fields
 * mirror each other through kind_names. The functions keep no state of their own between calls.
 */
#include "fault_cases/fault_cases.hpp"

#include <array>
#include <charconv>
#include <chrono>
#include <utility>

#include "build_config.hpp"
#include "test_records/qso.hpp"

namespace quiravel::fake {
namespace {

// Read in both directions, so a name or a kind may stand here only once. The array size must match
// the rows: a larger one would add pairs with an empty name, which an empty `kind` field would
// then match.
constexpr std::array<std::pair<std::string_view, Fault::Kind>, 12> kind_names{{
    {"status", Fault::Kind::Status},
    {"redirect", Fault::Kind::Redirect},
    {"page", Fault::Kind::Page},
    {"oversize", Fault::Kind::Oversize},
    {"oversize-chunked", Fault::Kind::OversizeChunked},
    {"oversize-gzip", Fault::Kind::OversizeGzip},
    {"gzip", Fault::Kind::Gzip},
    {"abort", Fault::Kind::Abort},
    {"close-ended", Fault::Kind::CloseEnded},
    {"stall", Fault::Kind::Stall},
    {"dropped", Fault::Kind::Dropped},
    {"keep-alive-ended", Fault::Kind::KeepAliveEnded},
}};

template <typename Number>
bool read_number(std::string_view text, Number& out) {
  // from_chars accepts no leading space or plus sign, and no minus for an unsigned type. The check
  // on `end` also refuses trailing text, so "12x" fails although 12 was read; an empty text fails
  // as well.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc{} && end == text.data() + text.size();
}

// The number is the enumerator's own value, so reordering the client's error kinds would change
// what the tables must expect. Kind 6 with the text "codice 404" gives "6:codice 404".
std::string error_of(const ClientError& e) { return std::to_string(static_cast<int>(e.kind)) + ":" + e.text; }

}  // namespace

// The delay is not a parameter: it keeps the default of Fault unless the caller sets it
// afterwards.
Fault make_fault(Fault::Kind kind, std::string path, int status, std::string text, std::size_t size) {
  Fault f;
  f.kind = kind;
  f.path = std::move(path);
  f.status = status;
  f.text = std::move(text);
  f.size = size;
  return f;
}

std::vector<FaultCase> fault_cases(std::string_view password) {
  // The limit is 64 * 1024 = 65536 bytes, and the cases probe both sides of it: a body of exactly
  // 65536 is accepted, an image of 65537 is too large.
  constexpr std::size_t limit = fault_body_limit;
  using K = Fault::Kind;
  return {
      {"429", make_fault(K::Status, "GeteQSL", 429), FaultOp::Card, "2:"},
      {"503", make_fault(K::Status, "", 503), FaultOp::Inbox, "2:"},
      {"500 on the image", make_fault(K::Status, "CFFileServlet", 500), FaultOp::Card, "2:"},
      {"404", make_fault(K::Status, "DownloadInBox", 404), FaultOp::Inbox, "6:codice 404"},
      {"404 on the file", make_fault(K::Status, "downloadedfiles", 404), FaultOp::Inbox, "6:codice 404"},
      {"redirect", make_fault(K::Redirect, "DownloadInBox", 302, "https://evil.test/steal"), FaultOp::Inbox,
       "6:Object moved here"},
      {"echoed password", make_fault(K::Page, "DownloadInBox", 200, "Error: no user named " + std::string(password) + " here"),
       FaultOp::Inbox, "6:Error: no user named *** here"},
      {"too large", make_fault(K::Oversize, "", 200, "", 3 * limit), FaultOp::Country, "6:risposta troppo grande"},
      {"too large, chunked", make_fault(K::OversizeChunked, "", 200, "", 3 * limit), FaultOp::Country,
       "6:risposta troppo grande"},
      {"too large, compressed", make_fault(K::OversizeGzip, "", 200, "", 16 * limit), FaultOp::Country,
       "6:risposta troppo grande"},
      {"too large image", make_fault(K::Oversize, "CFFileServlet", 200, "", limit + 1), FaultOp::Card,
       "6:risposta troppo grande"},
      {"just the limit", make_fault(K::Oversize, "", 200, "", limit), FaultOp::Country, "ok"},
      {"gzip page", make_fault(K::Gzip, "DownloadInBox"), FaultOp::Inbox, "ok"},
      {"gzip file", make_fault(K::Gzip, "downloadedfiles"), FaultOp::Inbox, "ok"},
      {"gzip image", make_fault(K::Gzip, "CFFileServlet"), FaultOp::Card, "ok"},
      {"aborted file", make_fault(K::Abort, "downloadedfiles"), FaultOp::Inbox, "3:"},
      {"aborted image", make_fault(K::Abort, "CFFileServlet"), FaultOp::Card, "3:"},
      // Ended only by the close: whole or cut, it cannot be told, so it is never taken.
      {"close-ended page", make_fault(K::CloseEnded, "DownloadInBox"), FaultOp::Inbox, "3:"},
      {"close-ended file", make_fault(K::CloseEnded, "downloadedfiles"), FaultOp::Inbox, "3:"},
      {"close-ended image", make_fault(K::CloseEnded, "CFFileServlet"), FaultOp::Card, "3:"},
      {"close-ended country file", make_fault(K::CloseEnded, "cty.dat"), FaultOp::Country, "3:"},
      // A download must come with status 200: a redirect is not the file.
      {"redirected file", make_fault(K::Redirect, "downloadedfiles", 302, "https://www.eqsl.cc/x.adi"), FaultOp::Inbox,
       "6:codice 302"},
      {"redirected image", make_fault(K::Redirect, "CFFileServlet", 302, "https://www.eqsl.cc/x.jpg"), FaultOp::Card,
       "6:codice 302"},
      {"redirected country file", make_fault(K::Redirect, "cty.dat", 301, "https://www.country-files.com/new"),
       FaultOp::Country, "6:codice 301"},
      {"stall", make_fault(K::Stall, "GeteQSL"), FaultOp::Card, "3:"},
  };
}

std::vector<DroppedCase> dropped_cases() {
  using K = Fault::Kind;
  // In "dropped again", the outbox answer leaves a connection open, the upload meets its end, is
  // sent once more on a new connection and is dropped there: two requests and an error. In the
  // last case the fault strikes the first request on a new connection, which is not repeated, so
  // the count is 1.
  return {
      {"keep-alive ended before the file", {make_fault(K::KeepAliveEnded, "downloadedfiles")}, FaultOp::Inbox, "ok",
       "downloadedfiles", 2},
      {"keep-alive ended before the image", {make_fault(K::KeepAliveEnded, "CFFileServlet")}, FaultOp::Card, "ok",
       "CFFileServlet", 2},
      {"keep-alive ended before the upload", {make_fault(K::KeepAliveEnded, "ImportADIF")}, FaultOp::Upload, "ok",
       "ImportADIF", 2},
      {"dropped again on the new connection",
       {make_fault(K::KeepAliveEnded, "ImportADIF"), make_fault(K::Dropped, "ImportADIF")}, FaultOp::Upload, "3:",
       "ImportADIF", 2},
      {"dropped on a new connection", {make_fault(K::Dropped, "DownloadADIF")}, FaultOp::Upload, "3:", "DownloadADIF",
       1},
  };
}

std::string run_fault_op(Client& client, FaultOp op, const Credentials& who, std::size_t inbox_records) {
  switch (op) {
    case FaultOp::Card: {
      const Qso card = testing::qso("DL1ABC", make_date_time(2023, 11, 5, 12, 28), "40m", "MFSK", "FT4");
      const auto got = client.fetch_card_image(who, card, "FT4");
      return got ? "ok" : error_of(got.error());
    }
    case FaultOp::Inbox: {
      const auto got = client.download_log(inbox_page, who, {});
      if (!got) return error_of(got.error());
      // Counting the record ends catches a log that is incomplete but was reported as a success:
      // with 3 records expected and 2 found, the answer is "ok but 2 records". The search is
      // case-sensitive.
      std::size_t records = 0;
      for (std::size_t p = 0; (p = got->find("<EOR>", p)) != std::string::npos; ++p) ++records;
      return records == inbox_records ? "ok" : "ok but " + std::to_string(records) + " records";
    }
    case FaultOp::Upload: {
      // Gives the client a connection that has already carried an answer, which the keep-alive
      // cases need. A failure here ends the operation before the upload, so the error returned may
      // belong to either request.
      if (const auto outbox = client.download_log(outbox_page, who, {}); !outbox) return error_of(outbox.error());
      // Each ADIF length must equal the size of its value, as CALL:6 does for DL1ABC, so the two
      // change together.
      const auto got = client.upload_adif(
          who, "<CALL:6>DL1ABC<QSO_DATE:8>20231105<TIME_ON:4>1228<BAND:3>40M<MODE:4>MFSK<EOR>\r\n");
      return got ? "ok" : error_of(got.error());
    }
    case FaultOp::Country: {
      const auto got = client.download_country_file(build::country_url);
      if (!got) return error_of(got.error());
      // Success means a body of exactly the limit, as the "just the limit" case sends; a file of
      // another size comes back as "ok but N bytes".
      return got->size() == fault_body_limit ? "ok" : "ok but " + std::to_string(got->size()) + " bytes";
    }
  }
  // Reached only with a value outside the enumerators, since each case above returns.
  return "no such operation";
}

Fields fault_fields(const Fault& fault) {
  // Stays empty for a kind that has no row in kind_names, and fault_from_fields refuses such a
  // result.
  std::string kind;
  for (const auto& [name, k] : kind_names) {
    if (k == fault.kind) kind = name;
  }
  return {{"kind", kind},
          {"path", fault.path},
          {"status", std::to_string(fault.status)},
          {"text", fault.text},
          {"size", std::to_string(fault.size)},
          {"delay_ms", std::to_string(fault.delay.count())}};
}

// Starts from a default Fault and overwrites what the fields name: an omitted field keeps its
// default, a repeated one takes its last value. One unknown name or unreadable number rejects the
// whole set.
std::optional<Fault> fault_from_fields(const Fields& fields) {
  Fault f;
  bool named = false;
  for (const auto& [name, value] : fields) {
    bool ok = true;
    if (name == "kind") {
      // Counts as wrong until a row matches, so a misspelt kind is refused instead of passing as
      // the default one.
      ok = false;
      for (const auto& [kind_name, k] : kind_names) {
        if (kind_name == value) {
          f.kind = k;
          ok = named = true;
        }
      }
    } else if (name == "path") {
      f.path = value;
    } else if (name == "text") {
      f.text = value;
    } else if (name == "status") {
      ok = read_number(value, f.status);
    } else if (name == "size") {
      ok = read_number(value, f.size);
    } else if (name == "delay_ms") {
      // Read as a plain number first, because from_chars cannot fill a duration.
      std::chrono::milliseconds::rep ms = 0;
      ok = read_number(value, ms);
      f.delay = std::chrono::milliseconds(ms);
    } else {
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  // Readable fields alone are not enough: without a kind the default would be taken for a
  // requested fault.
  if (!named) return std::nullopt;
  return f;
}

}  // namespace quiravel::fake
