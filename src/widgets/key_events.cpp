#include "widgets/key_events.hpp"

#include <imgui_internal.h>

#include <algorithm>

#include "widgets/context_state.hpp"

namespace quiravel {

using widgets_detail::context_state;

void note_key_event(int key, int action, int mods) noexcept {
  if (key < 0 || key > keys::last) return;
  if (action != keys::press && action != keys::repeat) return;
  auto& pending = context_state().pending;
  const auto k = static_cast<std::size_t>(key);
  if (pending.presses[k] < UINT16_MAX) ++pending.presses[k];
  if ((mods & keys::mod_control) != 0 && pending.ctrl_presses[k] < UINT16_MAX) ++pending.ctrl_presses[k];
}

int key_presses(int key) noexcept {
  if (key < 0 || key > keys::last) return 0;
  return context_state().frame.presses[static_cast<std::size_t>(key)];
}

bool key_pressed(int key) noexcept { return key_presses(key) > 0; }

bool ctrl_key_pressed(int key) noexcept {
  if (key < 0 || key > keys::last) return false;
  return context_state().frame.ctrl_presses[static_cast<std::size_t>(key)] > 0;
}

int arrow_row_step() noexcept {
  return key_presses(keys::down) - key_presses(keys::up);
}

bool ctrl_f_pressed() noexcept { return ctrl_key_pressed(keys::f); }

bool has_keyboard_focus() noexcept {
  const ImGuiContext& g = *ImGui::GetCurrentContext();
  // A text field being edited is the active item and owns the text-input state.
  const bool editing = g.ActiveId != 0 && g.ActiveId == g.InputTextState.ID;
  return editing || g.IO.WantTextInput;
}

void request_repaint_after(double seconds) noexcept {
  auto& state = context_state();
  state.repaint_after = std::min(state.repaint_after, std::max(seconds, 0.0));
}

double requested_repaint_after() noexcept { return context_state().repaint_after; }

}  // namespace quiravel
