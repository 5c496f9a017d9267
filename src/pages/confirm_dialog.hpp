#pragma once
// The confirm-and-send dialog: the contacts that would be uploaded, the check asked for when
// some are not backed by the user's log, and the send and cancel buttons. The frame owns its
// opening and closing (it takes the items out of the App, shows the dialog, and queues,
// drops or keeps them by the answer).

#include <cstddef>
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

// Shows the modal dialog for one frame. `checked` is the dialog's check box.
ConfirmAnswer show_confirm_dialog(std::vector<UploadItem>& items, bool& checked, bool demo_mode);

}  // namespace quiravel
