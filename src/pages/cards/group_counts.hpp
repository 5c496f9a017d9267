#pragma once
// The six group counts of each card table, kept in the current ImGui context's memory under an
// id made from the table index (not in the App): written when the table's rows are rebuilt,
// read every frame.

#include <optional>

#include "app/table_rows.hpp"
#include "app/table_steps.hpp"

namespace quiravel {

void save_group_counts(TableIndex table, const GroupCounts& counts);
std::optional<GroupCounts> load_group_counts(TableIndex table);

}  // namespace quiravel
