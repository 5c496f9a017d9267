#pragma once
// Inside the jobs: finding cards by match key after the lock was let go and taken again.
// Cards are always found again by key, never by a position kept across a network request.

#include <vector>

#include "model/keys.hpp"
#include "model/records.hpp"

namespace quiravel {

// Key to the position of the first card with that key (the card `find_card_by_key` finds);
// with `wanted`, only the keys it holds.
KeyMap first_card_positions(const CardList& cards, const KeySet* wanted = nullptr);

}  // namespace quiravel
