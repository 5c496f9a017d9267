#pragma once
// The program's logo, drawn in code at any size: an envelope with a dark flap over a white
// fold line, a darker body and a band of red, white and blue diagonal stripes.

#include <cstdint>
#include <string>
#include <vector>

namespace quiravel {

// n x n pixels (n >= 1; 0 gives an empty buffer), rows from the top, 4 bytes each: R, G, B
// and straight (not premultiplied) alpha.
std::vector<std::uint8_t> render_logo(unsigned n);

// The sizes the icon file holds, in file order.
inline constexpr unsigned icon_sizes[] = {16, 24, 32, 48, 64, 128, 256};

// The bytes of a Windows icon file with the logo at every size of `icon_sizes`, each a
// 32-bit image with its alpha channel and an all-zero mask.
std::string build_icon_file();

}  // namespace quiravel
