#pragma once
// Which addresses the client may fetch. Links come out of the service's pages and are outside
// input: each is read with a strict grammar (a plain host name, an optional port, no user part)
// and rebuilt from the parts that were checked, with everything unusual percent-encoded, so any
// URL parser, the transport's included, reads the host that was checked.

#include <optional>
#include <string>
#include <string_view>

#include "client/client_error.hpp"
#include "util/expected.hpp"

namespace quiravel {

// `url` rebuilt as https when it is an absolute http or https address (scheme in any letter
// case, followed by "//") without a user or password part, whose host (port aside) is `domain`
// or ends with "." and `domain`; nothing otherwise.
std::optional<std::string> https_url_on_domain(std::string_view url, std::string_view domain);

// The address of a link found in a page. Absolute links must lie on the service's domain;
// relative ones lose their leading ".." and "/" and are joined to `base_url` (stored without a
// trailing "/"). Anything else is `Unexpected` "indirizzo esterno".
expected<std::string, ClientError> link_address(std::string_view link, std::string_view base_url,
                                                std::string_view domain);

// The country-file address, when it is https on the country-file domain; otherwise
// `Unexpected` "indirizzo non previsto".
expected<std::string, ClientError> country_file_address(std::string_view address, std::string_view domain);

}  // namespace quiravel
