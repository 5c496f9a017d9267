#pragma once
// The account drop-down of the navigation panel, shown when there are two or more accounts
// outside the demo: it switches the account that the whole program works on.

#include <cstddef>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "core/shared_state.hpp"

namespace quiravel {

// "CALL - nick", or the call alone when the nick is empty. Not translated.
std::string account_label(const Account& account);

// The selector and the switch. Disabled while a job runs. Choosing another account saves what
// is pending, makes it active and loads its data; whenever the choice moved, the account form
// closes and the selection and ticked rows are cleared.
void draw_account_selector(Locked& state, App& app);

// The drop-down: "account", 196 wide, showing the entry at `chosen`; a click on an entry sets
// `chosen`.
void draw_account_combo(bool enabled, const std::vector<Account>& accounts, std::size_t& chosen);

}  // namespace quiravel
