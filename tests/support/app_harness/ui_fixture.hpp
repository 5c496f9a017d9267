#pragma once
// A shared state in memory with virtual clocks, and cards and log entries to fill it.

#include <memory>
#include <string>
#include <utility>

#include "core/shared_state.hpp"
#include "platform/memory_password_store.hpp"
#include "test_records/qso.hpp"

namespace quiravel::testing {

inline std::shared_ptr<SharedState> make_core(std::shared_ptr<FakeClocks> clocks = std::make_shared<FakeClocks>()) {
  CoreState state;
  state.data_dir = "/nonexistent/quiravel-test";
  state.demo_mode = true;  // nothing is ever saved
  return std::make_shared<SharedState>(std::move(state),
                                       Services{std::move(clocks), std::make_shared<MemoryPasswordStore>(), {}});
}

// A card still to confirm, of a two-way contact on 20 m SSB, `minutes` after 2024-05-01 00:00.
inline Card pending_card(std::string call, unsigned minutes) {
  Card c;
  c.qso = qso(std::move(call), make_date_time(2024, 5, 1, minutes / 60, minutes % 60));
  c.confirm = Status::Unconfirmed;
  return c;
}

inline LogEntry log_entry(std::string call, unsigned minutes) {
  LogEntry e;
  e.qso = qso(std::move(call), make_date_time(2024, 5, 1, minutes / 60, minutes % 60));
  return e;
}

}  // namespace quiravel::testing
