#pragma once
// The language of a Windows language identifier (LANGID).

#include <cstdint>

#include "i18n/tr.hpp"

namespace quiravel::win {

// Italian and Spanish in any of their regional forms; English for every other language.
Language language_of_langid(std::uint16_t langid) noexcept;

}  // namespace quiravel::win
