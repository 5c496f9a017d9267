#pragma once
// A scripted set of accounts: enough cards of every kind to walk through the program.

#include <vector>

#include "fake_eqsl.hpp"

namespace quiravel::fake {

// "N0CALL" (password "segreta", one location): twelve cards of every kind the service knows
// (image formats, a refused card, one without an image, an SWL report, a satellite contact,
// split modes, confirmed and unconfirmed) and a short outbox. "IZ0ZZZ" (password "segreta")
// has two locations, "Casa" and "Portatile", so a login without a nickname is ambiguous.
std::vector<Account> sample_accounts();

}  // namespace quiravel::fake
