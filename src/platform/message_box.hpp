#pragma once
// A message for the user before any window exists (the program is already open; the window
// cannot be opened).

#include <string_view>

namespace quiravel {

// Writes one line "Quiravel: <text>" on standard error, then, where a desktop can show it,
// a native message box titled "Quiravel" with the text and an OK button, and returns when the
// user closes it. Never blocks a run without a person in front of it: with no display, or
// with the environment variable QUIRAVEL_HEADLESS set to a non-empty value (test runs under a
// virtual display), only the line is written.
void show_message_box(std::string_view text);

}  // namespace quiravel
