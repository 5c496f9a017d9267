#pragma once
// The full-size image of the selected card that the card detail keeps. A stand-in until the
// card detail is built: the App only holds it.

namespace quiravel {

struct DetailImage {};

}  // namespace quiravel
