#include "widgets/key_events.hpp"

#include <imgui_internal.h>

#include <algorithm>

#include "widgets/context_state.hpp"

namespace quiravel {

using widgets_detail::context_state;
using widgets_detail::KeyboardFocus;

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

namespace {

// A disabled widget is no tab stop, so ImGui's Tab would not find the focused one and would not
// know where to go on from: do for it what ImGui does for the focused tab stop.
void carry_tabbing_past(ImGuiID id) noexcept {
  ImGuiContext& g = *ImGui::GetCurrentContext();
  if (!g.NavMoveScoringItems || (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) == 0 || g.NavId != id) return;
  if (g.NavTabbingDir > 0) {
    g.NavTabbingCounter = 1;  // the next tab stop is the answer
  } else if (g.NavTabbingDir < 0 && g.NavMoveResultLocal.ID != 0) {
    g.NavMoveScoringItems = false;  // the tab stop before it is
    g.NavAnyRequest = g.NavInitRequest;
  }
}

}  // namespace

bool keyboard_focused(ImGuiID id, bool enabled) noexcept {
  KeyboardFocus& focus = context_state().focus;
  if (id == 0 || focus.id != id) return false;
  focus.drawn = true;
  if (!enabled) carry_tabbing_past(id);
  return true;
}

bool keyboard_pressed(ImGuiID id, bool enabled) noexcept {
  if (!keyboard_focused(id, enabled) || !enabled) return false;
  auto& presses = context_state().frame.presses;
  bool pressed = false;
  for (const int key : {keys::space, keys::enter, keys::keypad_enter}) {
    pressed = pressed || presses[static_cast<std::size_t>(key)] > 0;
  }
  if (!pressed) return false;
  for (const int key : {keys::space, keys::enter, keys::keypad_enter}) presses[static_cast<std::size_t>(key)] = 0;
  return true;
}

void set_keyboard_focus(ImGuiID id) noexcept {
  if (id == 0) return;
  ImGui::SetFocusID(id, ImGui::GetCurrentWindow());
  context_state().focus = KeyboardFocus{id, true};
}

ImGuiID keyboard_focus_id() noexcept { return context_state().focus.id; }

bool keys_reach_no_window() noexcept {
  const ImGuiWindow* window = ImGui::GetCurrentContext()->NavWindow;
  return window == nullptr || (window->Flags & ImGuiWindowFlags_NoNavFocus) != 0;
}

void request_repaint_after(double seconds) noexcept {
  auto& state = context_state();
  state.repaint_after = std::min(state.repaint_after, std::max(seconds, 0.0));
}

double requested_repaint_after() noexcept { return context_state().repaint_after; }

}  // namespace quiravel
