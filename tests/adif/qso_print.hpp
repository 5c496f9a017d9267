/*
 * Streams a contact as name=value pairs in braces, the time through `format_date_time`.
 */
#pragma once
// Readable failure messages for contacts in GoogleTest comparisons.

#include <ostream>

#include "model/records.hpp"
#include "model/time.hpp"

namespace quiravel {

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of `Qso`; a
// field left out here could differ without showing in the message.
inline void PrintTo(const Qso& q, std::ostream* os) {
  *os << "{call=" << q.call << " when=" << format_date_time(q.when) << " band=" << q.band << " mode=" << q.mode
      << " submode=" << q.submode << " prop_mode=" << q.prop_mode << " sat_name=" << q.sat_name
      << " rst_sent=" << q.rst_sent << " rst_rcvd=" << q.rst_rcvd << " msg=" << q.msg << " grid=" << q.grid
      << " country=" << q.country << "}";
}

}  // namespace quiravel
