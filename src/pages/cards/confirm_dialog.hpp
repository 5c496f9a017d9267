#pragma once
// The confirm-and-send dialog: the contacts that would be uploaded with the source of their
// data, the report that will be sent (editable), the check asked for when some are not backed
// by the user's log, and the send and cancel buttons. The frame owns its opening and closing
// (it takes the items out of the App, shows the dialog, and queues, drops or keeps them by the
// answer).

#include <cstddef>
#include <string>
#include <vector>

#include "model/upload_items.hpp"

namespace quiravel {

// What the dialog answered this frame.
struct ConfirmAnswer {
  bool send = false;
  bool cancel = false;
  bool dismissed = false;  // a click on the backdrop, or Escape
};

// The counts the dialog's texts and its send button depend on.
struct ConfirmCounts {
  std::size_t items = 0;      // n
  std::size_t from_card = 0;  // k: items not backed by the user's log
  bool confirming = false;    // some item confirms a received card
};
ConfirmCounts count_confirm_items(const std::vector<UploadItem>& items) noexcept;

// The dialog's title, translated: "Confermare 3 eQSL?" or "Inviare 1 QSO a eQSL?".
std::string confirm_title(const ConfirmCounts& counts);
// The check box's sentence for `from_card` items not backed by the log, translated; empty at 0.
std::string confirm_check_text(std::size_t from_card);
// The send button can be used: every item is backed by the log, or the box is ticked.
constexpr bool confirm_can_send(const ConfirmCounts& counts, bool checked) noexcept {
  return counts.from_card == 0 || checked;
}
// The longest report the "Rapporto" column takes, in characters.
inline constexpr std::size_t report_max_chars = 6;

// Shows the modal dialog for one frame. `checked` is the dialog's check box; the items'
// reports are edited in place.
ConfirmAnswer show_confirm_dialog(std::vector<UploadItem>& items, bool& checked, bool demo_mode);

}  // namespace quiravel
