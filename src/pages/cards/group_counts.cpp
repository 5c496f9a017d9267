/*
 * Stores the group counts of each table as integers in a small key-value storage tied to the
 * current ImGui context. Saving splits each 64-bit count in two and then sets a flag for the
 * table; loading checks that flag and joins the halves again. Both need a current context, and a
 * shutdown hook removes the storage together with it.
 */
#include "pages/cards/group_counts.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

namespace quiravel {
namespace {

// ImGui keeps no storage of its own outside windows; this one lives beside the context and
// goes with it.
ImGuiStorage& context_storage() {
  struct Entry {
    ImGuiContext* context;
    ImGuiStorage storage;
  };
  // Allocated once and never freed, so a context shut down late in the program's exit still finds
  // the list. It holds pointers, so a returned storage stays in place when the list grows.
  static auto* entries = new ImVector<Entry*>();
  ImGuiContext* ctx = ImGui::GetCurrentContext();
  for (Entry* e : *entries) {
    if (e->context == ctx) return e->storage;
  }
  auto* entry = new Entry{ctx, {}};
  entries->push_back(entry);
  ImGuiContextHook hook;
  // Without this removal a later context created at the same address would find the old counts.
  // ImGui copies the hook, so the local variable may go out of scope.
  hook.Type = ImGuiContextHookType_Shutdown;
  hook.UserData = entry;
  hook.Callback = [](ImGuiContext*, ImGuiContextHook* h) {
    auto* gone = static_cast<Entry*>(h->UserData);
    entries->find_erase_unsorted(gone);
    delete gone;
  };
  ImGui::AddContextHook(ctx, &hook);
  return entry->storage;
}

// The id of count `i` of a table; each count is kept as two 32-bit halves.
ImGuiID count_id(TableIndex table, std::size_t i, bool high) {
  // Count 5 of table 2 has the names "conteggi-gruppi/2/5/basso" and "conteggi-gruppi/2/5/alto".
  const std::string name = "conteggi-gruppi/" + std::to_string(static_cast<unsigned>(table)) + "/" +
                           std::to_string(i) + (high ? "/alto" : "/basso");
  return ImHashStr(name.c_str());
}

ImGuiID present_id(TableIndex table) {
  return ImHashStr(("conteggi-gruppi/" + std::to_string(static_cast<unsigned>(table))).c_str());
}

}  // namespace

void save_group_counts(TableIndex table, const GroupCounts& counts) {
  ImGuiStorage& storage = context_storage();
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // The storage holds 32-bit values: 5,000,000,000 is kept as low 705,032,704 and high 1.
    storage.SetInt(count_id(table, i, false), static_cast<int>(static_cast<std::uint32_t>(counts[i])));
    storage.SetInt(count_id(table, i, true), static_cast<int>(static_cast<std::uint32_t>(counts[i] >> 32)));
  }
  storage.SetBool(present_id(table), true);
}

std::optional<GroupCounts> load_group_counts(TableIndex table) {
  ImGuiStorage& storage = context_storage();
  // A missing integer reads as 0, so only this flag tells a table never saved from one whose
  // counts are zero.
  if (!storage.GetBool(present_id(table))) return std::nullopt;
  GroupCounts counts{};
  for (std::size_t i = 0; i < counts.size(); ++i) {
    // Back to unsigned before widening: a low half of 3,000,000,000 is stored as a negative int,
    // and its sign would otherwise spread into the high half.
    const auto low = static_cast<std::uint32_t>(storage.GetInt(count_id(table, i, false)));
    const auto high = static_cast<std::uint32_t>(storage.GetInt(count_id(table, i, true)));
    counts[i] = (std::uint64_t{high} << 32) | low;
  }
  return counts;
}

}  // namespace quiravel
