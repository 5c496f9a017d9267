#pragma once
// A contact with the fields that tell contacts apart; every other field empty.

#include <string>

#include "model/records.hpp"

namespace quiravel::testing {

inline Qso qso(std::string call, DateTime when, std::string band = "20m", std::string mode = "SSB",
               std::string submode = {}) {
  Qso q;
  q.call = std::move(call);
  q.when = when;
  q.band = std::move(band);
  q.mode = std::move(mode);
  q.submode = std::move(submode);
  return q;
}

}  // namespace quiravel::testing
