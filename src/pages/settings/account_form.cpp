/*
 * Edits one account in text buffers that outlive the frame and hands them to the core on save.
 * Drawing fills the App's form from the active account when there is none, binds the fields to it,
 * then asks account_button_state whether a save may go ahead. The button and Enter in the password
 * field both pass through that answer before save_form runs. A successful save destroys the App's
 * form, so the next draw builds a fresh one from the settings; that is why saving is the last step
 * of drawing.
 */
#include "pages/settings/account_form.hpp"

#include <algorithm>

#include <imgui.h>

#include "app/app.hpp"
#include "app/language_choice.hpp"
#include "core/accounts.hpp"
#include "core/activity.hpp"
#include "i18n/domain_texts.hpp"
#include "i18n/tr.hpp"
#include "model/text.hpp"
#include "widgets/key_events.hpp"
#include "widgets/layout.hpp"
#include "widgets/text.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {
namespace {

// The password buffer stays empty even when a password is held, so an empty field means that no
// new one was typed.
AccountForm form_for_active(const Settings& settings) {
  AccountForm form;
  form.account_index = settings.active;
  if (const Account* a = active_account(settings)) {
    form.call = a->call;
    form.nick = a->nick;
  }
  return form;
}

// The held password belongs to the active account, so a form whose index differs from
// settings.active has to bring its own.
bool holds_password_for(const AccountForm& form, const CoreState& state) noexcept {
  return state.password.has_value() && form.account_index == state.settings.active;
}

void save_form(App& app, Locked& state) {
  AccountForm& form = *app.account_form;
  // Read before the sample data are left and written back afterwards, so the tick shown in the
  // form is the one the save works with.
  const bool remember = state->settings.remember;
  if (state->demo_mode) {
    // Refused only while a job runs; the form stays open to be saved once it has ended.
    if (!leave_sample_data(state)) return;
    state->settings.remember = remember;
  }
  Account account{normalized_call(form.call), std::string(trim_unicode_space(form.nick))};
  // A refusal (another account already keeps its data under that name, or the active
  // account's archive could not be saved) was reported by the core; the form keeps what was
  // typed so it can be corrected or saved again.
  if (save_account(state, form.account_index, std::move(account), form.password) != AccountSave::Saved) return;
  std::fill(form.password.begin(), form.password.end(), '\0');
  // `form` refers into app.account_form and is dead after this reset; anything that still needs
  // the typed text must stand above.
  app.account_form.reset();
  app.clear_selection();
  push_log_and_status(state, LogKind::Success, tr("Account salvato. Ora puoi aggiornare l'elenco."));
}

}  // namespace

std::string normalized_call(std::string_view typed) {
  std::string call(trim_unicode_space(typed));
  // Upper-cases ASCII letters only: " ik0abc/p " becomes "IK0ABC/P", while an accented letter
  // passes unchanged and is then turned down by valid_call.
  ascii_upper_in_place(call);
  return call;
}

bool valid_call(std::string_view call) noexcept {
  const auto allowed = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '/' || c == '-';
  };
  // all_of is true for an empty text, but the digit test is not, so an empty call is refused.
  // "IK0ABC/P" passes and "ABC" fails for want of a digit.
  return std::ranges::all_of(call, allowed) && std::ranges::any_of(call, [](char c) { return c >= '0' && c <= '9'; });
}

AccountButton account_button_state(const AccountForm& form, const CoreState& state) noexcept {
  const std::string call = normalized_call(form.call);
  const bool password = !form.password.empty() || holds_password_for(form, state);
  // The order of the tests picks the reason: a running job hides the others, and "ABC" with a
  // password is called invalid, but without one gets the last, general text.
  if (state.job_label) return {false, "Aspetta la fine della richiesta in corso"};
  if (valid_call(call) && password) return {true, {}};
  if (!call.empty() && password) return {false, "Il nominativo non sembra valido"};
  return {false, "Scrivi nominativo e password"};
}

void draw_account_form(App& app, Locked& state) {
  if (!app.account_form) app.account_form = form_for_active(state->settings);
  AccountForm& form = *app.account_form;
  ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, {ImGui::GetStyle().ItemSpacing.x, 6.0f});

  labeled_text_field(tr("Nominativo"), [&] { return text_field("nominativo", form.call); });
  const std::string_view hint = holds_password_for(form, *state) ? tr("Già inserita: scrivi per cambiarla") : "";
  ImGui::PushStyleColor(ImGuiCol_TextDisabled, palette::muted);
  // The password field must stay the last item drawn before the Enter test, because
  // IsItemDeactivated asks about the latest item.
  labeled_text_field(tr("Password"), [&] {
    return text_field("password", form.password, {.password = true, .hint_shown = hint});
  });
  // Enter leaves a single-line field; Tab or a click elsewhere leave it without Enter.
  const bool enter_in_password = ImGui::IsItemDeactivated() && key_pressed(keys::enter);
  ImGui::PopStyleColor();
  labeled_text_field(tr("Nome del QTH, solo se hai più account uguali"), [&] { return text_field("nick", form.nick); });
  // The tick edits the settings in place, unlike the text fields, which wait in the form for the
  // save.
  hover_text(checkbox(state->settings.remember, "Ricorda la password su questo PC", "Ricorda la password"),
             "Nella gestione credenziali di Windows, non nei file del programma");
  vertical_space(2.0f);

  // Worked out after the fields, so it judges what was typed in this same frame.
  const AccountButton button = account_button_state(form, *state);
  const Response save = primary_button(button.enabled, tr("Salva account"));
  if (!button.enabled) hover_text(save, button.reason);
  ImGui::PopStyleVar();
  if (button.enabled && (save.clicked || enter_in_password)) save_form(app, state);
}

void draw_connect_account_card(App& app, Locked& state) {
  muted_label(service_login_hint_text);
  vertical_space(6.0f);
  draw_account_form(app, state);
}

}  // namespace quiravel
