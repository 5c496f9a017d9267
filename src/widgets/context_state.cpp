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
  ImGuiContextHook end_hook;
  end_hook.Type = ImGuiContextHookType_Shutdown;
  end_hook.Callback = on_shutdown;
  ImGui::AddContextHook(ctx, &end_hook);
  return *map.emplace(ctx, std::move(state)).first->second;
}

}  // namespace quiravel::widgets_detail
