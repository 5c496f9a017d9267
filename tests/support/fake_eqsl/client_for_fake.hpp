#pragma once
// A real client (libcurl, verification on) that reaches the fake service under the real host
// names: the fake's CA file and connect-to mapping go into the client's test options.

#include "client/client.hpp"
#include "fake_eqsl.hpp"

namespace quiravel::fake {

// The build's addresses with the fake's CA and mapping; short time-outs so that a stalled
// answer ends a test quickly.
ClientOptions client_options_for(const FakeEqsl& fake);

// `new_client` over those options; throws when the transport cannot be made.
std::unique_ptr<Client> client_for(const FakeEqsl& fake);
std::unique_ptr<Client> client_for(const FakeEqsl& fake, ClientOptions options);

}  // namespace quiravel::fake
