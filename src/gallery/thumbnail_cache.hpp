#pragma once
// The gallery's card images and the loader thread's lists. A stand-in until the gallery is
// built: the App holds it, and the frame hands it to `upload_thumbnails` when it exists.

namespace quiravel {

struct ThumbnailCache {};

// Once per frame: takes the loader's finished images and turns them into textures. The
// stand-in has nothing to take.
inline void upload_thumbnails(ThumbnailCache& /*cache*/) {}

}  // namespace quiravel
