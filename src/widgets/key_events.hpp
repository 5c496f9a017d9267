#pragma once
// Key presses per frame. ImGui 1.86 polls key states, so a press and its release that arrive in
// one event batch are lost; the window shell therefore counts presses itself from its GLFW key
// callback (chained to the backend's) and the counts become the next frame's. Tests fill them
// through the headless driver. Keys are GLFW key codes.
//
// And the keyboard focus of the clickable widgets. ImGui's own keyboard navigation stays off:
// it would let the arrows, which belong to the lists, move a focus that Space or Enter then
// presses. Tab (which ImGui handles with or without it) reaches buttons, chips, check boxes,
// links and tiles, because they are tab stops; the one Tab moved to holds the keyboard focus,
// shows a ring, and is the only widget that Space or Enter presses (not while it is disabled,
// when it keeps the focus and Tab goes on from it). A mouse click, Escape, or a frame in which
// it is not drawn takes the focus away.

#include <cstdint>

#include <imgui.h>

namespace quiravel {

namespace keys {
// GLFW key codes (the values of GLFW_KEY_*), so this header needs no GLFW.
inline constexpr int space = 32;
inline constexpr int a = 65;
inline constexpr int f = 70;
inline constexpr int escape = 256;
inline constexpr int enter = 257;
inline constexpr int tab = 258;
inline constexpr int backspace = 259;
inline constexpr int del = 261;
inline constexpr int right = 262;
inline constexpr int left = 263;
inline constexpr int down = 264;
inline constexpr int up = 265;
inline constexpr int page_up = 266;
inline constexpr int page_down = 267;
inline constexpr int home = 268;
inline constexpr int end = 269;
inline constexpr int f11 = 300;
inline constexpr int keypad_enter = 335;
inline constexpr int left_control = 341;
inline constexpr int right_control = 345;
inline constexpr int last = 348;

// GLFW actions and modifier bits.
inline constexpr int release = 0;
inline constexpr int press = 1;
inline constexpr int repeat = 2;
inline constexpr int mod_shift = 0x1;
inline constexpr int mod_control = 0x2;
}  // namespace keys

// Counts one key event of the current context for its next frame: a press and a repeat each
// count as a press; releases and unknown keys are ignored.
void note_key_event(int key, int action, int mods) noexcept;

// Presses of `key` in this frame (with Control held, for the second form).
int key_presses(int key) noexcept;
bool key_pressed(int key) noexcept;
bool ctrl_key_pressed(int key) noexcept;

// The presses of the down arrow minus those of the up arrow in this frame: three presses that
// arrive between two frames move three rows. The counts stay available to others.
int arrow_row_step() noexcept;

// Ctrl+F was pressed in this frame.
bool ctrl_f_pressed() noexcept;

// True while a text field holds the keyboard (typing must not move a selection).
bool has_keyboard_focus() noexcept;

// Whether the widget `id` holds the keyboard focus; call it once per frame for each focusable
// widget drawn, so that the focus stays on a widget that is still there (also while disabled).
bool keyboard_focused(ImGuiID id, bool enabled) noexcept;

// Space or Enter pressed the focused, enabled widget `id` in this frame. The presses are then used up:
// no widget or key handler later in the frame sees them (the large card view that the press
// opened must not take the same Space as its play key).
bool keyboard_pressed(ImGuiID id, bool enabled) noexcept;

// Gives the keyboard focus to `id`, an item of the current window, as Tab would (the gallery's
// arrows move it between tiles). It holds until the end of the next frame even when the item
// is not drawn in this one (a tile scrolled into view only in the next frame).
void set_keyboard_focus(ImGuiID id) noexcept;

// The widget holding the keyboard focus, 0 for none.
ImGuiID keyboard_focus_id() noexcept;

// No window has ImGui's focus, or the one that has it never takes keys (the status notice,
// which ImGui hands the focus to when the focused window goes): Tab would reach nothing.
bool keys_reach_no_window() noexcept;

// Repaint requests of this frame: the shortest delay any widget asked for (an animation, a
// blinking dot), none when nobody asked. Emptied when a frame begins.
void request_repaint_after(double seconds) noexcept;
double requested_repaint_after() noexcept;  // infinity when nobody asked

}  // namespace quiravel
