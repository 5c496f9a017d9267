#pragma once
// "Scarica immagini": the download page with the App's caches.

#include "app/app.hpp"
#include "core/shared_state.hpp"
#include "model/time.hpp"

namespace quiravel {

void draw_images_page(App& app, Locked& state, Instant now);

}  // namespace quiravel
