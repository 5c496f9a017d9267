/*
 * Fills the client's starting options from the build configuration. Only a build with
 * QUIRAVEL_TEST_HOOKS also reads the environment, for a certificate file and a comma-separated
 * list of connection mappings.
 */
#include <cstdlib>

#include "build_config.hpp"
#include "client/client.hpp"

namespace quiravel {

#ifdef QUIRAVEL_TEST_HOOKS
namespace {

std::string environment(const char* name) {
  const char* v = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read once at start
  // An unset variable and an empty one read alike, and the transport sets neither option then.
  return v != nullptr ? std::string(v) : std::string();
}

std::vector<std::string> split_list(std::string_view text) {
  std::vector<std::string> out;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    if (!item.empty()) out.emplace_back(item);
    // The last item has no comma; npos + 1 would wrap to 0 and repeat it forever.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return out;
}

}  // namespace
#endif

ClientOptions default_client_options() {
  ClientOptions o;
  o.base_url = build::service_url;
  o.service_domain = build::service_domain;
  o.country_domain = build::country_domain;
#ifdef QUIRAVEL_TEST_HOOKS
  o.transport.ca_file = environment("QUIRAVEL_TEST_CA_FILE");
  o.transport.connect_to = split_list(environment("QUIRAVEL_TEST_CONNECT_TO"));
#endif
  return o;
}

}  // namespace quiravel
