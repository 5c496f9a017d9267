#pragma once
// Keeping the password out of every text taken from the service's answers.
//
// An answer may echo what it was sent, and not always as it was sent: escaped for HTML
// ("&amp;", "&#38;", "&#x26;", "&uuml;"), percent-encoded in either letter case, once or twice
// ("%2F", "%252F"), form-encoded ("+" for a space), escaped for JSON ("\/", "\u0026"), or in
// base64. Rather than listing every encoding of the password, the text is read
// once more in decoded form and the password is looked for there; what matches is hidden in
// the text as it stands, so the rest of the message is shown unchanged.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quiravel {

// A piece of a text, as byte offsets [begin, end).
struct TextSpan {
  std::size_t begin = 0;
  std::size_t end = 0;

  friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

struct HiddenText {
  std::string text;             // the input with every span replaced by "***"
  std::vector<TextSpan> spans;  // the hidden pieces of the input, sorted and not overlapping
};

// `text` with every place that holds `secret` replaced by "***": the secret as it stands, with
// its white space folded, and read through one layer of HTML character references (the basic
// names and HTML's Latin-1 set, decimal, hexadecimal), JSON string escapes, percent-encoding
// (either case, up to three times over) and "+" for a space; a run of base64
// characters that decodes to something holding the secret is hidden whole. One pass per form,
// so the time is linear in the text. An empty secret hides nothing.
HiddenText hide_secret(std::string_view text, std::string_view secret);

// How far past a place that is shown a form of the secret may reach: a text cut this far
// beyond the last shown byte still holds every form that touches what is shown.
std::size_t secret_form_reach(std::string_view secret) noexcept;

}  // namespace quiravel
