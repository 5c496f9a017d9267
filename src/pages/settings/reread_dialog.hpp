#pragma once
// The question asked before the whole inbox is read again from eQSL.

#include "core/state.hpp"

namespace quiravel {

// Shows the modal dialog for one frame while `open`. "Rileggi tutto" asks for a full re-read
// and closes it; "Annulla", a backdrop click or Escape close it without a request.
void show_reread_dialog(InboxRequest& inbox_request, bool& open);

}  // namespace quiravel
