#pragma once
// The state files' streaming reader compared with the reader it replaced (simdjson's DOM,
// kept as the oracle in tests/support).

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dom_reader/dom_reader.hpp"
#include "model/records_json.hpp"

namespace quiravel {

// Both readers' verdicts and records on one text, for the three record kinds.
inline ::testing::AssertionResult same_as_oracle(std::string_view text) {
  const auto compare = [&](const char* kind, const auto& ours, const auto& theirs) -> ::testing::AssertionResult {
    if (ours.has_value() != theirs.has_value()) {
      return ::testing::AssertionFailure() << kind << ": the streaming reader " << (ours ? "reads" : "refuses")
                                           << " what the oracle " << (theirs ? "reads" : "refuses") << " ("
                                           << (ours ? theirs.error().what : ours.error().what) << ")";
    }
    if (ours && !(*ours == *theirs)) return ::testing::AssertionFailure() << kind << ": different records";
    if (!ours && ours.error().out_of_memory) return ::testing::AssertionFailure() << kind << ": out of memory";
    return ::testing::AssertionSuccess();
  };
  for (auto r : {compare("archive", account_data_from_json(text), oracle::account_data_from_json(text)),
                 compare("settings", settings_from_json(text), oracle::settings_from_json(text)),
                 compare("pacer", pacer_from_json(text), oracle::pacer_from_json(text))}) {
    if (!r) return r << " on: " << ::testing::PrintToString(std::string(text));
  }
  return ::testing::AssertionSuccess();
}

}  // namespace quiravel
