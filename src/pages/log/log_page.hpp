#pragma once
// The log page: the station log of the active account and, for every contact, whether the
// other station answered. Contacts come in from an ADIF file or the outbox at the service;
// never-sent contacts go to the confirm-and-send dialog; the visible rows export as ADIF.
// The page acts only by setting App fields and the outbox request; it starts no work itself.

#include <vector>

#include "app/app.hpp"
#include "core/shared_state.hpp"
#include "model/match.hpp"
#include "model/time.hpp"

namespace quiravel {

// The page body; `answers` holds one answer per log entry, in log order.
void draw_log_page(App& app, Locked& state, Instant now, const std::vector<LogAnswer>& answers);

}  // namespace quiravel
