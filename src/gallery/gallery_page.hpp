#pragma once
// The gallery page as the frame draws it, and the App fields the gallery and the large card
// view work on.

#include "app/app.hpp"
#include "core/shared_state.hpp"
#include "gallery/viewer.hpp"
#include "model/time.hpp"

namespace quiravel {

GalleryFields gallery_fields(App& app);

// "Le mie cartoline": the header, then the gallery; its button leads to "Scarica immagini".
void draw_gallery_page(App& app, Locked& state, Instant now);

}  // namespace quiravel
