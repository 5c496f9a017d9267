/*
 * Runs an ImGui interface frame by frame without a window, on a made-up clock and with simulated
 * input. The input methods change ImGui's io state and then call frame(), which runs the function
 * given to ui() between NewFrame and Render. click(), hover() and widget() search the registry of
 * the last frame, so a frame must be drawn before a widget can be found. ImGui keeps its current
 * context in a global, so activate() selects this driver's own before its io is touched, and
 * several drivers can take turns.
 */
#include "imgui_driver.hpp"

#include <imgui_internal.h>

#include <stdexcept>
#include <string>

#include "widgets/key_events.hpp"
#include "widgets/theme.hpp"

namespace quiravel::testing {
namespace {

// The program's fonts, built once per test process and shared by every driver's context:
// building them takes far longer than a test's frames.
ImFontAtlas* shared_atlas() {
  // The lambda runs on the first call only. The atlas is never deleted, so it outlives the
  // contexts that borrow it.
  static ImFontAtlas* atlas = [] {
    auto* a = new ImFontAtlas();
    add_program_fonts(*a, read_program_font_files());
    return a;
  }();
  return atlas;
}

// The same key map as ImGui's GLFW backend: ImGui's own keys are GLFW key codes.
void map_keys_like_glfw(ImGuiIO& io) {
  // The values index io.KeysDown, where press_key marks a key under the same code; ImGui finds its
  // own keys only through this map.
  io.KeyMap[ImGuiKey_Tab] = keys::tab;
  io.KeyMap[ImGuiKey_LeftArrow] = keys::left;
  io.KeyMap[ImGuiKey_RightArrow] = keys::right;
  io.KeyMap[ImGuiKey_UpArrow] = keys::up;
  io.KeyMap[ImGuiKey_DownArrow] = keys::down;
  io.KeyMap[ImGuiKey_PageUp] = keys::page_up;
  io.KeyMap[ImGuiKey_PageDown] = keys::page_down;
  io.KeyMap[ImGuiKey_Home] = keys::home;
  io.KeyMap[ImGuiKey_End] = keys::end;
  io.KeyMap[ImGuiKey_Insert] = 260;
  io.KeyMap[ImGuiKey_Delete] = keys::del;
  io.KeyMap[ImGuiKey_Backspace] = keys::backspace;
  io.KeyMap[ImGuiKey_Space] = keys::space;
  io.KeyMap[ImGuiKey_Enter] = keys::enter;
  io.KeyMap[ImGuiKey_Escape] = keys::escape;
  io.KeyMap[ImGuiKey_KeyPadEnter] = 335;
  io.KeyMap[ImGuiKey_A] = keys::a;
  io.KeyMap[ImGuiKey_C] = 67;
  io.KeyMap[ImGuiKey_V] = 86;
  io.KeyMap[ImGuiKey_X] = 88;
  io.KeyMap[ImGuiKey_Y] = 89;
  io.KeyMap[ImGuiKey_Z] = 90;
}

}  // namespace

ImguiDriver::ImguiDriver() : ImguiDriver(DriverOptions{}) {}

ImguiDriver::ImguiDriver(const DriverOptions& options) : options_(options) {
  ImGuiContext* previous = ImGui::GetCurrentContext();
  // The shared atlas serves scale 1 only. Without fonts neither atlas is used, and the context
  // makes one for itself.
  if (options_.fonts && options_.scale != 1.0f) own_atlas_ = std::make_unique<ImFontAtlas>();
  context_ = ImGui::CreateContext(options_.fonts ? (own_atlas_ ? own_atlas_.get() : shared_atlas()) : nullptr);
  ImGui::SetCurrentContext(context_);
  ImGuiIO& io = ImGui::GetIO();
  // Without a file name ImGui neither loads nor saves its settings, so window positions cannot
  // pass from one run to the next.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.DisplaySize = options_.display;
  io.DisplayFramebufferScale = {options_.scale, options_.scale};
  if (options_.keyboard_navigation) io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  map_keys_like_glfw(io);
  if (options_.fonts) {
    setup_fonts_and_style();
  } else {
    // NewFrame needs a built atlas, and there is no renderer here to build it.
    io.Fonts->Build();
  }
  // Making a second driver leaves the earlier context current; if there was none, the new one
  // stays current.
  if (previous != nullptr) ImGui::SetCurrentContext(previous);
}

ImguiDriver::~ImguiDriver() {
  // The context goes first, while the atlas it points to still exists; own_atlas_ is freed only
  // after this body.
  ImGui::DestroyContext(context_);
  if (own_atlas_) forget_program_fonts(*own_atlas_);
}

void ImguiDriver::activate() const { ImGui::SetCurrentContext(context_); }

// Only stores the function: the registry shows its widgets after the next step or input call.
void ImguiDriver::ui(Draw draw, bool in_window) {
  draw_ = std::move(draw);
  in_window_ = in_window;
}

void ImguiDriver::frame() {
  activate();
  ImGuiIO& io = ImGui::GetIO();
  // Time from advance() is spent once: after advance(0.5) at 60 frames a second, this frame lasts
  // about 0.517 seconds and the next about 0.017.
  io.DeltaTime = static_cast<float>(options_.frame_seconds + extra_delta_);
  time_ += options_.frame_seconds + extra_delta_;
  extra_delta_ = 0.0;
  // As the window shell does between two frames: letters the last frame lacked join the atlas.
  if (options_.fonts) refresh_program_fonts();
  // Must follow the font refresh, because ImGui locks the atlas from here to the end of the frame.
  ImGui::NewFrame();
  if (in_window_) {
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    ImGui::SetNextWindowPos(viewport->Pos);
    ImGui::SetNextWindowSize(viewport->Size);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;
    ImGui::Begin("##driver", nullptr, flags);
    if (draw_) draw_();
    ImGui::End();
  } else if (draw_) {
    draw_();
  }
  ImGui::Render();
}

void ImguiDriver::step(int frames) {
  for (int i = 0; i < frames; ++i) frame();
}

void ImguiDriver::advance(double seconds) { extra_delta_ += seconds; }

void ImguiDriver::move_mouse(ImVec2 pos) {
  activate();
  ImGui::GetIO().MousePos = pos;
  frame();
}

void ImguiDriver::mouse_down(int button) {
  activate();
  ImGui::GetIO().MouseDown[button] = true;
  frame();
}

void ImguiDriver::mouse_up(int button) {
  activate();
  ImGui::GetIO().MouseDown[button] = false;
  frame();
}

void ImguiDriver::click_at(ImVec2 pos, int button) {
  // Three frames are needed because an ordinary ImGui button fires on release over the item that
  // took the press; a press and release within one frame would go unseen.
  move_mouse(pos);
  mouse_down(button);
  mouse_up(button);
}

bool ImguiDriver::click(std::string_view label) {
  const WidgetRecord* w = widgets().find_label(label);
  if (w == nullptr) w = widgets().find_name(label);
  if (w == nullptr) return false;
  // The centre is worked out before the click draws new frames, so the record is not needed
  // afterwards.
  click_at(w->centre());
  return true;
}

bool ImguiDriver::click_name(std::string_view name) {
  const WidgetRecord* w = widgets().find_name(name);
  if (w == nullptr) return false;
  click_at(w->centre());
  return true;
}

bool ImguiDriver::hover(std::string_view label) {
  const WidgetRecord* w = widgets().find_label(label);
  if (w == nullptr) return false;
  move_mouse(w->centre());
  return true;
}

void ImguiDriver::press_key(int glfw_key, int mods) {
  activate();
  ImGuiIO& io = ImGui::GetIO();
  note_key_event(glfw_key, keys::press, mods);
  io.KeyCtrl = (mods & keys::mod_control) != 0;
  io.KeyShift = (mods & keys::mod_shift) != 0;
  // A code outside the array still reaches note_key_event, but not ImGui's own key state.
  if (glfw_key >= 0 && glfw_key < 512) io.KeysDown[glfw_key] = true;
  frame();
  // The second frame shows ImGui the key going up, so the same key pressed again counts as a new
  // press.
  if (glfw_key >= 0 && glfw_key < 512) io.KeysDown[glfw_key] = false;
  io.KeyCtrl = false;
  io.KeyShift = false;
  frame();
}

void ImguiDriver::type_text(std::string_view utf8) {
  activate();
  // Copied because ImGui reads up to a terminating zero, which a string_view does not promise.
  const std::string text(utf8);
  ImGui::GetIO().AddInputCharactersUTF8(text.c_str());
  frame();
}

const WidgetRegistry& ImguiDriver::widgets() const {
  activate();
  return widget_registry();
}

const WidgetRecord& ImguiDriver::widget(std::string_view label) const {
  const WidgetRecord* w = widgets().find_label(label);
  if (w == nullptr) throw std::runtime_error("no widget labelled \"" + std::string(label) + "\" in the last frame");
  return *w;
}

const WidgetRecord& ImguiDriver::widget_named(std::string_view name) const {
  const WidgetRecord* w = widgets().find_name(name);
  if (w == nullptr) throw std::runtime_error("no widget named \"" + std::string(name) + "\" in the last frame");
  return *w;
}

}  // namespace quiravel::testing
