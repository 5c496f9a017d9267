#pragma once
// The fake service's side of the wire: decoding what clients send.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fake_eqsl.hpp"

namespace quiravel::fake {

// "%XX" decoded and "+" read as a space.
std::string form_decode(std::string_view s);

// name=value pairs of a query or a form body, decoded, in order.
Fields parse_form(std::string_view s);

struct Part {
  std::string name;
  std::string filename;
  std::string content_type;
  std::string content;
};
// The parts of a multipart body; empty when it does not follow the boundary.
std::vector<Part> parse_multipart(std::string_view body, std::string_view boundary);

// The boundary named in a multipart Content-Type ("" when none).
std::string multipart_boundary(std::string_view content_type);

// Records of an ADIF text: field names in upper case, values as they stand; the header (up to
// <EOH>) is skipped.
std::vector<std::map<std::string, std::string>> scan_adif(std::string_view text);

}  // namespace quiravel::fake
