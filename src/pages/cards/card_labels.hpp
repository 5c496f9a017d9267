#pragma once
// The short texts and colours that tell a card's state and its comparison with the station
// log, how long ago something happened, and the call sign as the tables draw it. Pure
// functions of what they are given; the texts come out already in the language in force.

#include <cstdint>
#include <string>
#include <string_view>

#include <imgui.h>

#include "model/match.hpp"
#include "model/records.hpp"
#include "model/time.hpp"

namespace quiravel {

// A text on a coloured fill (drawn as a badge).
struct CardLabel {
  std::string text;
  ImU32 colour = 0;
  ImU32 fill = 0;
  friend bool operator==(const CardLabel&, const CardLabel&) = default;
};

// The Italian text of a card's state, before translation: "Confermata", "Tolta dal sito",
// "Conferma inviata", "Ignorata", "Da confermare" or "Da verificare", the first that applies
// in that order. The inbox table sorts its state column by this text translated.
std::string_view card_status_italian(const Card& card) noexcept;

// The state of the card in its colours.
CardLabel card_status_label(const Card& card);

// The comparison of a card with the log ("Nel tuo log", "Orario diverso, 1 h 05", ...).
CardLabel log_match_label(const LogMatch& match);

// The air-time check of a listener's report. The log entry the match names gives its call and
// band; an index outside the log (a match list left from other data) reads "Non eri in aria".
CardLabel swl_match_label(const SwlMatch& match, const AccountData& data);

// Whole seconds from `time` to `now`, truncated toward zero (negative for a later `time`).
std::int64_t elapsed_secs(Instant time, Instant now) noexcept;

// How long before `now` `time` was: "adesso" (also for the future), "{} min fa", "1 ora fa",
// "{} ore fa", "1 giorno fa", "{} giorni fa".
std::string relative_time_text(Instant time, Instant now);

// The size the call sign is drawn at: 16 below 9 bytes, 13.5 for 9 or 10, 11.5 from 11.
float call_label_size(std::string_view call) noexcept;
// Draws the call sign in the figures family at its size, in the text colour.
void call_label(std::string_view call);

}  // namespace quiravel
