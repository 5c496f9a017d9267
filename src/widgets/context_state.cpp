#include "widgets/context_state.hpp"

#include <imgui_internal.h>

#include <limits>
#include <memory>
#include <unordered_map>

namespace quiravel::widgets_detail {
namespace {

// One entry per live context; only the UI thread draws, so no lock.
std::unordered_map<ImGuiContext*, std::unique_ptr<ContextState>>& states() {
  static auto* map = new std::unordered_map<ImGuiContext*, std::unique_ptr<ContextState>>();
  return *map;
}

void on_new_frame(ImGuiContext* ctx, ImGuiContextHook* hook) {
  auto* state = static_cast<ContextState*>(hook->UserData);
  (void)ctx;
  state->registry.clear();
  state->frame = state->pending;
  state->pending = KeyCounts{};
  state->repaint_after = std::numeric_limits<double>::infinity();
}

// After ImGui's NewFrame, which applied last frame's Tab request: settle who holds the keyboard
// focus in this frame.
void after_new_frame(ImGuiContext* ctx, ImGuiContextHook* hook) {
  auto* state = static_cast<ContextState*>(hook->UserData);
  ImGuiContext& g = *ctx;
  KeyboardFocus& focus = state->focus;
  bool clicked = false;
  for (const bool c : g.IO.MouseClicked) clicked = clicked || c;
  const bool escape = state->frame.presses[keys::escape] > 0;
  // Gone from the screen, clicked away, dismissed, or ImGui's focus went elsewhere (a dialog
  // or another window took it).
  if (!focus.drawn || clicked || escape || g.NavId != focus.id) focus.id = 0;
  focus.drawn = false;
  // With keyboard navigation off only Tab and the search shortcut move ImGui's focus; the move
  // asked for in the frame before has just been applied. (It may land where ImGui's focus
  // already was, so ImGui does not always report it as a move.)
  if (focus.tabbing && g.NavId != 0) focus.id = g.NavId;
  focus.tabbing = g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) != 0;
  // ImGui 1.86 starts a Tab over from the first widget whenever no item is active, as it only
  // knew text fields as tab stops; from a focused button it goes on to the next one instead.
  if (focus.tabbing && focus.id != 0 && g.NavId == focus.id && (g.NavMoveFlags & ImGuiNavMoveFlags_FocusApi) == 0 &&
      g.NavTabbingDir == 0) {
    g.NavTabbingDir = 1;
  }
}

void on_shutdown(ImGuiContext* ctx, ImGuiContextHook* /*hook*/) { states().erase(ctx); }

}  // namespace

ContextState& context_state() {
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  IM_ASSERT(ctx != nullptr && "no ImGui context");
  auto& map = states();
  if (auto it = map.find(ctx); it != map.end()) return *it->second;
  auto state = std::make_unique<ContextState>();
  state->repaint_after = std::numeric_limits<double>::infinity();
  ImGuiContextHook frame_hook;
  frame_hook.Type = ImGuiContextHookType_NewFramePre;
  frame_hook.Callback = on_new_frame;
  frame_hook.UserData = state.get();
  ImGui::AddContextHook(ctx, &frame_hook);
  ImGuiContextHook focus_hook;
  focus_hook.Type = ImGuiContextHookType_NewFramePost;
  focus_hook.Callback = after_new_frame;
  focus_hook.UserData = state.get();
  ImGui::AddContextHook(ctx, &focus_hook);
  ImGuiContextHook end_hook;
  end_hook.Type = ImGuiContextHookType_Shutdown;
  end_hook.Callback = on_shutdown;
  ImGui::AddContextHook(ctx, &end_hook);
  return *map.emplace(ctx, std::move(state)).first->second;
}

}  // namespace quiravel::widgets_detail
