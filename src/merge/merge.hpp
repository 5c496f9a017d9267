#pragma once
// What the merge module offers: the inbox merge with the card state moves (inbox.hpp) and the
// log merge (log.hpp).

#include "merge/inbox.hpp"
#include "merge/log.hpp"
