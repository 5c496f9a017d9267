#pragma once
// Reading the service's answer pages. Pure functions of the page text: no network, no state.
//
// Pages are searched as decoded UTF-8 (invalid sequences replaced by U+FFFD). Markers are
// looked for without regard to ASCII letter case, and every value taken out of a page (a link,
// a warning, a message) is cut from the decoded text, keeping its letter case.
//
// Every reader is one pass (or a fixed number of passes) over the body, and holds at most about
// one more copy of it: a body near the size limit must not hold the worker for long. The
// readers take the body over, so that one with ill-formed UTF-8 is replaced, not copied.
//
// `secret` is the password that went with the request: every text taken out of a page for the
// user (details, warnings) has it hidden first (`hide_secret`), in case the service echoes it
// back, in whatever encoding. Only the part that will be shown is searched.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/client_error.hpp"
#include "util/expected.hpp"

namespace quiravel {

// Plain text of an HTML page: tags, comments and scripts dropped (each leaves one space), then
// every run of white space folded into one space, none at either end.
std::string html_to_text(std::string_view page);

// At most 180 characters of the trimmed text; the translated "pagina vuota" when nothing is
// left.
std::string short_text(std::string_view text);

// `short_text` of a plain text taken from an answer, with the secret hidden in what is shown.
// Only a part of `plain` a little longer than what is shown is searched for the secret.
std::string shown_detail(std::string_view plain, std::string_view secret);

// The error that a page of any kind announces (a refused login, an ambiguous account, the
// service down), or nothing when the caller's own rules decide.
std::optional<ClientError> classify_page(std::string_view page, std::string_view secret = {});

// The card page: where its image is, or why there is none. A membership that does not allow
// fetching images is `MembershipRefused`; the overload notice without an image is `Overloaded`;
// a page with neither an image nor an error nor that notice is `NoImage`.
struct CardLink {
  std::string link;        // as it stands in the page
  bool throttled = false;  // the page says the service is slowing this client down
};
expected<CardLink, ClientError> read_card_page(std::string body, std::string_view secret = {});

// The answer page of an inbox or outbox query.
struct LogPage {
  std::optional<std::string> link;  // the ".adi" link; none: the list is empty
};
expected<LogPage, ClientError> read_log_page(std::string body, std::string_view secret = {});

// The reply to an upload.
struct UploadReport {
  std::uint32_t added = 0;  // sum of the first numbers of the result lines
  std::uint32_t total = 0;  // sum of the second numbers
  std::vector<std::string> warnings;  // the text after each "Warning:", in reply order

  friend bool operator==(const UploadReport&, const UploadReport&) = default;
};
expected<UploadReport, ClientError> read_upload_reply(std::string body, std::string_view secret = {});

// Whether a downloaded ".adi" file reads as ADIF: empty (no records), or holding an <EOH> or an
// <EOR> tag in any letter case. Anything else (an error page served under the file's link)
// must not pass for an empty list.
bool is_adif_text(std::string_view bytes) noexcept;

// "jpg", "png" or "gif" from the first bytes of an image file; empty for anything else.
std::string_view image_extension(std::string_view bytes) noexcept;

}  // namespace quiravel
