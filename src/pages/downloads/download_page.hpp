#pragma once
// "Scarica immagini": the download page with the App's caches.

#include "core/shared_state.hpp"
#include "model/time.hpp"
#include "app/app.hpp"

namespace quiravel {

void draw_images_page(App& app, Locked& state, Instant now);

}  // namespace quiravel
