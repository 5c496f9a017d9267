#include "pages/settings/account_selector.hpp"

#include <imgui.h>

#include "core/accounts.hpp"
#include "widgets/widgets.hpp"

namespace quiravel {

std::string account_label(const Account& account) {
  if (account.nick.empty()) return account.call;
  return account.call + " - " + account.nick;
}

void draw_account_combo(bool enabled, const std::vector<Account>& accounts, std::size_t& chosen) {
  ImGui::BeginDisabled(!enabled);
  // An active index past the list (a hand-edited settings file) shows an empty box.
  const std::string preview = chosen < accounts.size() ? account_label(accounts[chosen]) : std::string();
  combo("account", preview, 196.0f, [&] {
    for (std::size_t i = 0; i < accounts.size(); ++i) {
      ImGui::PushID(static_cast<int>(i));
      if (combo_entry(account_label(accounts[i]), i == chosen)) chosen = i;
      ImGui::PopID();
    }
  });
  ImGui::EndDisabled();
}

void draw_account_selector(Locked& state, App& app) {
  CoreState& st = *state;
  std::size_t chosen = st.settings.active;
  const bool enabled = !st.job_label;
  ImGui::PushStyleColor(ImGuiCol_Text, palette::text);
  draw_account_combo(enabled, st.settings.accounts, chosen);
  ImGui::PopStyleColor();
  if (chosen == st.settings.active) return;
  // Refused while a job runs or when the old account's data could not be saved; the core
  // reports why, and the old account stays active.
  (void)switch_account(state, chosen);
  app.account_form.reset();
  app.clear_selection();
}

}  // namespace quiravel
