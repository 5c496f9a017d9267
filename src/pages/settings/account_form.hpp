#pragma once
// The account form: the eQSL call sign, the password and the QTH nickname of one account, the
// choice to remember the password, and "Salva account". The same form stands in the settings
// page and in the first-run card of the card lists. Its text buffers live in the App; the
// password typed here is never shown, logged or kept beyond the save.

#include <cstddef>
#include <string>
#include <string_view>

#include "core/shared_state.hpp"

namespace quiravel {

class App;

struct AccountForm {
  std::string call;
  std::string nick;
  std::string password;           // typed; empty: no new password
  std::size_t account_index = 0;  // the edited account; the list's length for a new one
};

// The call as it is saved: white space trimmed at both ends, ASCII letters upper-cased.
std::string normalized_call(std::string_view typed);
// At least one digit, and only ASCII letters, digits, "/" and "-".
bool valid_call(std::string_view normalized) noexcept;

// Whether "Salva account" can act, and why not (an Italian text; empty while enabled).
struct AccountButton {
  bool enabled = false;
  std::string_view reason;
};
AccountButton account_button_state(const AccountForm& form, const CoreState& state) noexcept;

// The form into the current layout, and its save. Creates the form from the active account
// when the App holds none.
void draw_account_form(App& app, Locked& state);
// The first-run card's body: the hint on which data to use, then the form.
void draw_connect_account_card(App& app, Locked& state);

}  // namespace quiravel
