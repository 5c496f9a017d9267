#pragma once
// Reading the service's answer pages. Pure functions of the page text: no network, no state.
//
// Pages are searched as decoded UTF-8 (invalid sequences replaced by U+FFFD). Markers are
// looked for in an ASCII lower-case copy, which keeps byte offsets, and every value taken out
// of a page (a link, a warning, a message) is cut from the decoded text at the same offsets,
// keeping its letter case.
//
// `secret` is the password that went with the request: every text taken out of a page for the
// user (details, warnings) has it blanked out first, in case the service echoes it back.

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

// `text` with every occurrence of the secret (as sent, percent-encoded, or with its white space
// folded as `html_to_text` folds it) replaced by "***". An empty secret changes nothing.
std::string redact_secret(std::string text, std::string_view secret);

// The error that a page of any kind announces (a refused login, an ambiguous account, the
// service down), or nothing when the caller's own rules decide.
std::optional<ClientError> classify_page(std::string_view page, std::string_view secret = {});

// The card page: where its image is, or why there is none.
struct CardLink {
  std::string link;        // as it stands in the page
  bool throttled = false;  // the page says the service is slowing this client down
};
expected<CardLink, ClientError> read_card_page(std::string_view body, std::string_view secret = {});

// The answer page of an inbox or outbox query.
struct LogPage {
  std::optional<std::string> link;  // the ".adi" link; none: the list is empty
};
expected<LogPage, ClientError> read_log_page(std::string_view body, std::string_view secret = {});

// The reply to an upload.
struct UploadReport {
  std::uint32_t added = 0;  // sum of the first numbers of the result lines
  std::uint32_t total = 0;  // sum of the second numbers
  std::vector<std::string> warnings;  // the text after each "Warning:", in reply order

  friend bool operator==(const UploadReport&, const UploadReport&) = default;
};
expected<UploadReport, ClientError> read_upload_reply(std::string_view body, std::string_view secret = {});

// Whether a downloaded ".adi" file reads as ADIF: empty (no records), or holding an <EOH> or an
// <EOR> tag in any letter case. Anything else (an error page served under the file's link)
// must not pass for an empty list.
bool is_adif_text(std::string_view bytes) noexcept;

// "jpg", "png" or "gif" from the first bytes of an image file; empty for anything else.
std::string_view image_extension(std::string_view bytes) noexcept;

}  // namespace quiravel
