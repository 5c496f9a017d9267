/*
 * Derives a client's options from a running fake. The one-argument `client_for` passes those
 * options to the two-argument one, so a test can also take them, change a field and hand them in
 * itself.
 */
#include "client_for_fake.hpp"

#include <stdexcept>

#include "build_config.hpp"

namespace quiravel::fake {

ClientOptions client_options_for(const FakeEqsl& fake) {
  ClientOptions o;
  o.base_url = build::service_url;
  o.service_domain = build::service_domain;
  o.country_domain = build::country_domain;
  o.transport.connect_timeout = std::chrono::milliseconds(5000);
  o.transport.total_timeout = std::chrono::milliseconds(10000);
  o.transport.ca_file = fake.ca_file();
  o.transport.connect_to = fake.connect_to();
  return o;
}

std::unique_ptr<Client> client_for(const FakeEqsl& fake) { return client_for(fake, client_options_for(fake)); }

std::unique_ptr<Client> client_for(const FakeEqsl&, ClientOptions options) {
  auto client = new_client(std::move(options));
  // The error text goes into the exception, so the result is dereferenced only when it holds a
  // client.
  if (!client) throw std::runtime_error("fake eQSL: no client: " + client.error());
  return std::move(*client);
}

}  // namespace quiravel::fake
