#pragma once
// The ADIF writer: one fixed layout for uploads to the service and for the exports of the
// card and log pages. Every value passes through `printable_ascii`, so no CR, LF or other
// control byte from a card's text can reach an upload.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/keys.hpp"
#include "model/records.hpp"

namespace quiravel {

// Appends "<NAME:len>value " (len in bytes); appends nothing when the value is empty.
void write_adif_field(std::string& out, std::string_view name, std::string_view value);

// The export of the log page: the entries at `rows`, in that order, that `is_log_row_chosen`
// takes (all of them when nothing is ticked). Rows outside the log are skipped.
std::string write_adif_for_log(const LogList& log, std::span<const std::size_t> rows,
                               const KeySet& ticked);

// Whether the log row at `position` goes into the export: every row when `ticked` is empty,
// else the rows whose match key is ticked. A position outside the log is never chosen.
bool is_log_row_chosen(const KeySet& ticked, const LogList& log, std::size_t position);

// An upload to the service: the contacts of the batch in order, without messages, each with the
// account's QTH nickname when it has one.
std::string write_adif_for_upload(std::span<const Qso> contacts, std::string_view nick);

// The exports of the SWL page and of the pages of cards to confirm and of the inbox: the cards
// at `rows`, in that order (rows outside the list are skipped).
std::string write_adif_for_swl_page(const CardList& cards, std::span<const std::size_t> rows);
std::string write_adif_for_card_page(const CardList& cards, std::span<const std::size_t> rows);

}  // namespace quiravel
