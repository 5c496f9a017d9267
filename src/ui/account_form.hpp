#pragma once
// The text buffers of the account form while it is shown. A stand-in until the settings page
// and its account form are built: the App only holds it.

namespace quiravel {

struct AccountForm {};

}  // namespace quiravel
