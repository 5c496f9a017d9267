#pragma once
// The requests sent to eQSL, built as plain bytes: form fields, query strings and the upload's
// multipart body. Pure functions, so every request can be checked byte for byte.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/records.hpp"

namespace quiravel {

// The login data of one job, copied for it from the active account and the shared state.
struct Credentials {
  std::string call;      // the user name at the service
  std::string password;
  std::string nick;      // QTH nickname; may be empty
};

using FieldList = std::vector<std::pair<std::string, std::string>>;

// The separator of the upload's parts. A part that contains it cannot be sent.
inline constexpr std::string_view upload_boundary = "----QuiravelConfine7d1f";

// Every byte other than A-Z, a-z, 0-9, "-", ".", "_" and "~" as "%XX" (upper-case hex digits).
std::string percent_encode(std::string_view s);

// name=value pairs joined by "&", names and values percent-encoded: a form body or a query.
std::string form_encode(const FieldList& fields);

// The ten fields of the card page form, in the order the service expects.
FieldList card_form_fields(const Credentials& who, const Qso& qso, std::string_view mode);

// The query of an inbox or outbox read: user, password, the nickname when there is one, then
// the caller's pairs in the caller's order.
FieldList log_query_fields(const Credentials& who, const FieldList& extra);

// The upload's body: the user and password parts, then the ADIF text as the file
// "conferme.adi". Empty when a part would contain the boundary.
std::string multipart_body(std::string_view call, std::string_view password, std::string_view adif);

}  // namespace quiravel
