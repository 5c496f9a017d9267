#pragma once
// Misbehaving answers of the eQSL service and of the country-file host, with what the client
// must make of each, shared by the client's tests on Linux (the fake service in the test's own
// process) and under Wine (the standalone fake, told over its control port): one table, so
// both transports are held to the same rules.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/client.hpp"
#include "fake_eqsl/fake_eqsl.hpp"

namespace quiravel::fake {

// The transport's body limit that the cases assume.
inline constexpr std::size_t fault_body_limit = 64 * 1024;

// Upload: the outbox first, then an upload on the connection the outbox left open.
enum class FaultOp : std::uint8_t { Card, Inbox, Country, Upload };

struct FaultCase {
  std::string name;
  Fault fault;
  FaultOp op;
  std::string expected;  // "ok", or the error as "kind:text"
};

// A fault of `kind` for the next request whose path holds `path`.
Fault make_fault(Fault::Kind kind, std::string path, int status = 200, std::string text = {}, std::size_t size = 0);

// The cases for an account whose password is `password` (one case echoes it in a page).
std::vector<FaultCase> fault_cases(std::string_view password);

// A request that gets no answer at all (`Dropped`, `KeepAliveEnded`), and what the client
// makes of it: on a connection that had carried an answer it is sent once more, on a new
// connection; a request dropped on a new connection, or dropped again, is not. Each case
// starts with a client that has no connection yet.
struct DroppedCase {
  std::string name;
  std::vector<Fault> faults;
  FaultOp op;
  std::string expected;  // as for FaultCase
  std::string path;      // the faults' path
  std::size_t sent;      // how many requests with that path reached the service
};

std::vector<DroppedCase> dropped_cases();

// Runs `op` for the account `who` (it must hold the sample DL1ABC card and, undisturbed, an
// inbox of `inbox_records` records) with a client whose body limit is `fault_body_limit`.
// "ok", "ok but ..." when a success is not the whole answer, or the error as "kind:text".
std::string run_fault_op(Client& client, FaultOp op, const Credentials& who, std::size_t inbox_records);

// A fault as the query fields of the standalone fake's control port, and back; nullopt for
// fields that name no fault.
Fields fault_fields(const Fault& fault);
std::optional<Fault> fault_from_fields(const Fields& fields);

}  // namespace quiravel::fake
