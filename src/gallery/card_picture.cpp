/*
 * Fills a rectangle with one of three looks for a card and paints straight into the given draw
 * list. A card without a usable path goes to the drawn preview and never reaches the cache. For
 * the others each call requests the thumbnail, and the status that comes back picks picture,
 * loading box or preview. Nothing is kept here between calls, so a card passes from loading box to
 * picture just by being painted again.
 */
#include "gallery/card_picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "widgets/card_preview.hpp"
#include "widgets/palette.hpp"
#include "widgets/text.hpp"

namespace quiravel {
namespace {

void paint_preview(ImDrawList& painter, ImVec2 min, ImVec2 max, const Qso& qso, std::string_view owner) {
  // The height caps the width: a 220 by 133 box gives min(220, 212.8), so a 212.8 by 133 card with
  // 3.6 free at each side.
  const float w = std::min(max.x - min.x, (max.y - min.y) * 1.6f);
  const float h = w / 1.6f;
  const ImVec2 c{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
  paint_card_preview(painter, {c.x - w * 0.5f, c.y - h * 0.5f}, {c.x + w * 0.5f, c.y + h * 0.5f}, qso, owner);
}

}  // namespace

bool has_image_file(const Card& card) noexcept { return card.image && *card.image != demo_image_marker; }

int loading_dots(double seconds) noexcept {
  // Half-second steps modulo 3: 1.2 s is step 2, so 3 dots; 1.5 s is step 3, back to 1 dot. The
  // modulo is taken before the cast, so a long running time cannot overflow the int.
  const double steps = std::floor(2.0 * std::max(seconds, 0.0));
  return static_cast<int>(std::fmod(steps, 3.0)) + 1;
}

void paint_card_image(ImDrawList& painter, ThumbnailCache& cache, ImVec2 min, ImVec2 max, const Card& card,
                      std::string_view owner, std::uint32_t size, ImU32 loading_fill) {
  if (!has_image_file(card)) {
    paint_preview(painter, min, max, card.qso, owner);
    return;
  }
  const ThumbState state = request_thumbnail(cache, *card.image, size);
  switch (state.status) {
    case ThumbStatus::Ready: {
      const float scale =
          std::min((max.x - min.x) / static_cast<float>(state.width), (max.y - min.y) / static_cast<float>(state.height));
      const float w = static_cast<float>(state.width) * scale;
      const float h = static_cast<float>(state.height) * scale;
      const ImVec2 c{(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f};
      painter.AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(state.texture)),
                       {c.x - w * 0.5f, c.y - h * 0.5f}, {c.x + w * 0.5f, c.y + h * 0.5f});
      break;
    }
    case ThumbStatus::Loading: {
      painter.AddRectFilled(min, max, ImGui::GetColorU32(loading_fill), 4.0f);
      static constexpr std::string_view dots = "...";
      paint_text_centred(painter, {(min.x + max.x) * 0.5f, (min.y + max.y) * 0.5f},
                         dots.substr(0, static_cast<std::size_t>(loading_dots(ImGui::GetTime()))),
                         {FontFamily::Num, 24.0f, palette::muted});
      break;
    }
    case ThumbStatus::Failed: paint_preview(painter, min, max, card.qso, owner); break;
  }
}

}  // namespace quiravel
