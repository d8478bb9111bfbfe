#pragma once
// Rendering a view tree into pixels, for tests and snapshots.
#include <memory>
#include "kit/graphics/image.h"

namespace kit {

class View;

// The view and its subviews drawn as at the origin, at the scale (pixels per point),
// over a transparent background.
ImagePtr renderToImage(View& view, float scale = 1);

}  // namespace kit
